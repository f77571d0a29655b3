#pragma once

#include <cstddef>
#include <functional>

#include <cereal/archives/json.hpp>

namespace KV::Data
{
// A list as a JSON array in list order. Loading brings the list to the
// array's length (elements already there are kept and loaded over, new ones
// default-constructed, surplus ones dropped) after `check_count` has seen the
// length, so a length the caller cannot hold is refused before anything is
// made.
template <class TList>
struct KvJsonList
{
    TList* list;
    std::function<void(std::size_t)> check_count = {};

    void save(cereal::JSONOutputArchive& archive) const
    {
        archive(cereal::make_size_tag(static_cast<cereal::size_type>(list->size())));
        for (const auto& element : *list)
            archive(element);
    }

    void load(cereal::JSONInputArchive& archive)
    {
        cereal::size_type count = 0;
        archive(cereal::make_size_tag(count));
        if (check_count)
            check_count(static_cast<std::size_t>(count));
        list->resize(static_cast<std::size_t>(count));
        for (auto& element : *list)
            archive(element);
    }
};
} // namespace KV::Data
