#pragma once


#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"
#include "UserInterface/Controls/KvRotaryRow.h"

namespace KV::UI
{
// One ranged numeric item as name, knob, typed value and unit, shown in
// DisplayUnit. Reads the item once; a drag stores every step without a
// report and reports once at the release; a typed number outside the range
// is clamped, text without a number changes nothing. It takes no
// project-data lock: owners bind it to their own working copy, never to live
// shared data.
template <class Item, class DisplayUnit>
class KvRotaryControl : public KvRotaryRow
{
    using Value = typename Item::ValueType;
    using Unit = KvDisplayUnit<DisplayUnit>;

public:
    KvRotaryControl(Item& item, int decimals, int valueLabelWidth, int unitLabelWidth)
        : KvRotaryRow(KV::Resources::translateEnum(item.getItemId()), Unit::key, decimals, valueLabelWidth,
                      unitLabelWidth),
          m_item(item)
    {
        const double current = kvNumber(m_item.get());
        m_value = Unit::toDisplay(current);
        knob().setDefaultValue(positionOf(kvNumber(m_item.getDefault())));
        knob().setValue(positionOf(current));
        updateValueLabel();
    }

private:
    double minimum() const { return kvNumber(m_item.getMinimum()); }
    double maximum() const { return kvNumber(m_item.getMaximum()); }

    // An empty or inverted range puts the knob at its start.
    double positionOf(double item_value) const
    {
        const double span = maximum() - minimum();
        return span > 0.0 ? (item_value - minimum()) / span : 0.0;
    }


    double applyPosition(double position, bool final) override
    {
        m_value = Unit::toDisplay(minimum() + (maximum() - minimum()) * position);
        writeItem<Unit>(m_item, kvFromNumber<Value>(Unit::toItem(m_value)), final);
        updateValueLabel();
        notifyChanged();
        return position;
    }

    void applyTyped(double shown) override
    {
        Value value = kvFromNumber<Value>(Unit::toItem(shown));
        if (!m_item.isValid(value))
        {
            value = kvNumber(value) < minimum() ? m_item.getMinimum()
                                                : (kvNumber(value) < maximum() ? value : m_item.getMaximum());
            shown = Unit::toDisplay(kvNumber(value));
            value = kvFromNumber<Value>(Unit::toItem(shown));
        }
        m_value = shown;
        writeItem<Unit>(m_item, value, true);
        knob().setValue(positionOf(Unit::toItem(m_value)));
        updateValueLabel();
        notifyChanged();
    }

    Item& m_item;
};
} // namespace KV::UI
