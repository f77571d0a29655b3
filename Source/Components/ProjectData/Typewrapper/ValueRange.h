#pragma once

#include "Components/ProjectData/Typewrapper/ApproxEqual.h"
#include "Components/ProjectData/Typewrapper/WrapperBase.h"

#include <limits>
#include <type_traits>

namespace Orlisk::Typewrapper
{
namespace Detail
{
// The bounds of a range that was never set. For floating-point based values
// the lower one is the smallest positive normal number, not the lowest value.
template <typename T>
constexpr T unsetRangeMinimum()
{
    if constexpr (std::is_integral_v<T>)
        return std::numeric_limits<T>::lowest();
    else if constexpr (std::is_floating_point_v<T>)
        return std::numeric_limits<T>::min();
    else
        return T(std::numeric_limits<double>::min());
}

template <typename T>
constexpr T unsetRangeMaximum()
{
    if constexpr (std::is_arithmetic_v<T>)
        return std::numeric_limits<T>::max();
    else
        return T(std::numeric_limits<double>::max());
}
} // namespace Detail

// Restricts a value to [minimum, maximum]; nothing is valid before a range is set.
// Written as two comparisons that must hold, so NaN (for which every
// comparison is false) is refused.
template <typename T>
class ValueRange : public Mixin<T>
{
public:
    ~ValueRange() override = default;

    bool isValid(T value) const override
    {
        return m_range_set && !valuesEqual(m_min, Detail::unsetRangeMinimum<T>())
               && !valuesEqual(m_max, Detail::unsetRangeMaximum<T>()) && m_min <= value && value <= m_max;
    }

    // Sets both bounds; a value never given a default takes this one, unreported.
    void setRange(const T& minimum, const T& maximum, const T& default_value)
    {
        m_min = minimum;
        m_max = maximum;
        m_range_set = true;
        this->initialise(default_value);
    }

    bool isRangeSet() const noexcept { return m_range_set; }

    // Assignment of whole values: the bounds (not whether a range was set),
    // then the source's default and current value, stored directly.
    void assignPolicyState(const ValueRange& other)
    {
        m_min = other.m_min;
        m_max = other.m_max;
        this->setDefault(other.getDefault());
        const T value = other.get();
        this->lockWrite();
        this->m_value = value;
        this->unlockWrite();
    }
    void movePolicyState(ValueRange&& other) { assignPolicyState(other); }
    T getMinimum() const { return m_min; }
    T getMaximum() const { return m_max; }

private:
    bool m_range_set = false;
    T m_min = Detail::unsetRangeMinimum<T>();
    T m_max = Detail::unsetRangeMaximum<T>();
};
} // namespace Orlisk::Typewrapper
