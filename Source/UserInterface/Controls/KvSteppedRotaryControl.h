#pragma once

#include <algorithm>
#include <cmath>

#include "Components/ProjectData/Typewrapper/ApproxEqual.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"
#include "UserInterface/Controls/KvRotaryRow.h"

namespace KV::UI
{
// One numeric item with a value pool as a row whose knob stops at each pool
// value. A typed number not in the pool becomes the nearest pool value. It
// takes no project-data lock: owners bind it to their own working copy,
// never to live shared data.
template <class Item, class DisplayUnit>
class KvSteppedRotaryControl : public KvRotaryRow
{
    using Value = typename Item::ValueType;
    using Unit = KvDisplayUnit<DisplayUnit>;

public:
    KvSteppedRotaryControl(Item& item, int decimals, int valueLabelWidth, int unitLabelWidth)
        : KvRotaryRow(KV::Resources::translateEnum(item.getItemId()), Unit::key, decimals, valueLabelWidth,
                      unitLabelWidth),
          m_item(item)
    {
        m_value = Unit::toDisplay(kvNumber(m_item.get()));
        knob().setNumberOfSteps(static_cast<int>(pool().size()));
        knob().setDefaultValue(positionOf(kvNumber(m_item.getDefault())));
        knob().setValue(positionOf(kvNumber(m_item.get())));
        updateValueLabel();
    }

private:
    const std::vector<Value>& pool() const { return m_item.getValuePool(); }


    int indexOf(double item_value) const
    {
        for (std::size_t i = 0; i < pool().size(); ++i)
            if (Orlisk::Typewrapper::approxEqual(kvNumber(pool()[i]), item_value))
                return static_cast<int>(i);
        return -1;
    }

    // A value missing from the pool, or a pool of fewer than two, puts the knob at the first stop.
    double positionOf(double item_value) const
    {
        const auto n = static_cast<int>(pool().size());
        return n < 2 ? 0.0 : static_cast<double>(indexOf(item_value)) / static_cast<double>(n - 1);
    }

    // The pool value nearest to the number (the first of two as near).
    Value nearest(double item_value) const
    {
        Value best = pool().front();
        for (const auto& candidate : pool())
            if (std::abs(kvNumber(candidate) - item_value) < std::abs(kvNumber(best) - item_value))
                best = candidate;
        return best;
    }


    double applyPosition(double position, bool final) override
    {
        const auto n = static_cast<int>(pool().size());
        if (n == 0)
            return position;
        const int index = std::clamp(juce::roundToInt((n - 1) * position), 0, n - 1);
        const Value value = pool()[static_cast<std::size_t>(index)];
        m_value = Unit::toDisplay(kvNumber(value));
        updateValueLabel();
        writeItem<Unit>(m_item, value, final);
        notifyChanged();
        return position;
    }

    void applyTyped(double shown) override
    {
        if (pool().empty())
            return;
        Value value = kvFromNumber<Value>(Unit::toItem(shown));
        if (!m_item.isValid(value))
        {
            value = nearest(kvNumber(value));
            shown = Unit::toDisplay(kvNumber(value));
        }
        m_value = shown;
        writeItem<Unit>(m_item, value, true);
        knob().setValue(positionOf(kvNumber(m_item.get())));
        updateValueLabel();
        notifyChanged();
    }

    Item& m_item;
};
} // namespace KV::UI
