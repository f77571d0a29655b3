#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <cereal/archives/json.hpp>

#include "Components/ProjectData/Serialization/KvDocumentValueRefusal.h"

namespace KV::Data
{
// A list as a JSON array in list order. Loading brings the list to the
// array's length (elements already there are kept and loaded over, new ones
// default-constructed, surplus ones dropped) after `check_count` has seen the
// length, so a length the caller cannot hold is refused before anything is
// made. A value an element refuses is told with the element's place, as
// `place` names it.
template <class TList>
struct KvJsonList
{
    TList* list;
    std::function<void(std::size_t)> check_count = {};
    std::function<std::string(std::size_t, const typename TList::value_type&)> place = {};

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
        for (std::size_t index = 0; index < list->size(); ++index)
        {
            auto& element = (*list)[index];
            try
            {
                archive(element);
            }
            catch (KvDocumentValueRefusal& refusal)
            {
                if (place)
                    refusal.addPlace(place(index, element));
                throw;
            }
        }
    }
};
} // namespace KV::Data
