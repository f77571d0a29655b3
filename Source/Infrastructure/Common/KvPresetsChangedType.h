#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Preset
{
// What changed in the preset list; used as bits of an EnumFlags set.
// Filter_OrderOrCountChanged combines the changes that alter the list's order or length.
#define KV_PRESETS_CHANGED_TYPE_LIST(X)                                                              \
    X(None, 0) X(PresetAdded, 1) X(PresetDeleted, 2) X(PresetDuplicated, 4) X(PresetMetadataModified, 8) \
    X(DefaultPresetChanged, 16) X(PresetsLoaded, 32) X(Filter_OrderOrCountChanged, 39) X(PresetApplied, 64)
KV_ENUM_CLASS(PresetsChangedType, std::uint32_t, KV_PRESETS_CHANGED_TYPE_LIST)
#undef KV_PRESETS_CHANGED_TYPE_LIST
} // namespace KV::Preset
