#pragma once

#include <cstddef>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Infrastructure/ErrorHandler/KvErrorData.h"
#include "Utilities/StringConcat.h"

namespace KV::ErrorHandling
{
// The value layer of an error record: the values given at creation and, when
// the kind names them, one name per value.
template <class... Ts>
class KvErrorDataGeneric : public KvErrorData_Base
{
public:
    explicit KvErrorDataGeneric(Ts... values) : m_values(std::move(values)...) {}

    // "Name:value; " per value in order (without names when the kind has none).
    std::string getValuesText() const override
    {
        Orlisk::Lib::Util::StringConcat text;
        std::size_t index = 0;
        std::apply([&](const auto&... value) { (appendValue(text, index++, value), ...); }, m_values);
        return text.toString();
    }

    const std::tuple<Ts...>& getValues() const noexcept { return m_values; }
    const std::vector<std::string>& getValueNames() const noexcept { return m_value_names; }

protected:
    template <class T>
    void appendValue(Orlisk::Lib::Util::StringConcat& text, std::size_t index, const T& value) const
    {
        if (!m_value_names.empty() && index < m_value_names.size())
            text << m_value_names[index] << ":";
        text << value << "; ";
    }

    std::vector<std::string> m_value_names;
    std::tuple<Ts...> m_values;
};
} // namespace KV::ErrorHandling
