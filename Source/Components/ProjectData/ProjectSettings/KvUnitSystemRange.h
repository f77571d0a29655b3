#pragma once

#include "Components/ProjectData/Typewrapper/ItemFlags.h"
#include "Components/ProjectData/Typewrapper/OrliskChangeTypes.h"

namespace KV::Data
{
// The range and default of a unit item in one unit system, in the item's own
// unit (millimetres for lengths).
struct KvUnitSystemRange
{
    double minimum;
    double maximum;
    double default_value;
};

// The construction of a unit item's range: bounds stored, and value and
// default given only when the item never had its default.
template <class Item>
void setUnitRange(Item& item, const KvUnitSystemRange& range, double default_value)
{
    using T = typename Item::ValueType;
    item.setRange(T(range.minimum), T(range.maximum), T(default_value));
}

template <class Item>
void setUnitRange(Item& item, const KvUnitSystemRange& range)
{
    setUnitRange(item, range, range.default_value);
}

// The switch of one unit item to another unit system: the new range is
// stored; a value nobody set (neither the user nor a document) follows to the
// new default (checked and reported as a setter change, and still counted as
// untouched); a value the user or a document set is kept, also outside the
// new range and also when it happens to equal a default. The new default
// becomes the item's default.
template <class Item>
void applyUnitSystemRange(Item& item, const KvUnitSystemRange& range)
{
    using T = typename Item::ValueType;
    item.setRange(T(range.minimum), T(range.maximum), T(range.default_value));
    if (!item.hasFlag(ItemFlags::SetByUser))
    {
        item.set(T(range.default_value), Orlisk::Typewrapper::ChangeOptions::SendNotification,
                 Orlisk::Typewrapper::ChangeSource::Setter);
        item.setFlag(ItemFlags::SetByUser, false);
    }
    item.setDefault(T(range.default_value));
}

// The range of the unit system chosen by the flag.
inline const KvUnitSystemRange& selectUnitSystem(bool metric, const KvUnitSystemRange& metric_range,
                                                 const KvUnitSystemRange& imperial_range) noexcept
{
    return metric ? metric_range : imperial_range;
}
} // namespace KV::Data
