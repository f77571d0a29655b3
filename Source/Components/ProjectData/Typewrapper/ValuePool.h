#pragma once

#include <vector>

#include "Components/ProjectData/Typewrapper/ApproxEqual.h"
#include "Components/ProjectData/Typewrapper/WrapperBase.h"

namespace Orlisk::Typewrapper
{
// Restricts a value to a list of allowed values; an empty list allows any.
template <typename T>
class ValuePool : public Mixin<T>
{
public:
    ~ValuePool() override = default;

    bool isValid(T value) const override
    {
        if (m_pool.empty())
            return true;
        for (const auto& allowed : m_pool)
            if (valuesEqual(allowed, value))
                return true;
        return false;
    }

    // Replaces the list; a value never given a default takes this one. The
    // current value is kept even when the new list does not hold it.
    void setValuePool(const std::vector<T>& values, const T& default_value)
    {
        if (&values != &m_pool)
            m_pool = values;
        this->initialise(default_value);
    }

    const std::vector<T>& getValuePool() const noexcept { return m_pool; }

    // Assignment of whole values: the list is replaced by the source's; a
    // move leaves the source's list empty.
    void assignPolicyState(const ValuePool& other)
    {
        if (this != &other)
            m_pool = other.m_pool;
    }
    void movePolicyState(ValuePool&& other)
    {
        m_pool = std::move(other.m_pool);
        other.m_pool.clear();
    }

private:
    std::vector<T> m_pool;
};
} // namespace Orlisk::Typewrapper
