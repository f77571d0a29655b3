#pragma once

#include "Components/Presets/KvIPresetHandler.h"
#include "Components/Presets/detail/KvPresetItem.h"
#include "Utilities/KvSourceLocationInfo.h"

namespace KV::Preset
{
// Turns a failed preset operation into its error record: registers it with
// the error handler and, for every failure but a failed load of preset
// files, throws KvError.
class KvPresetHandlerEH
{
public:
    // The item is read only for the failures that name a preset (1, 2, 3, 5).
    static void reportError(Result result, KvSourceLocationInfo location, KvPresetItem::Ptr item);
    static void reportErrorIfFailed(Result result, const KvSourceLocationInfo& location, const KvPresetItem::Ptr& item);
    // Registers the record without throwing, for failures found at start-up
    // that must not stop the application.
    static void registerError(Result result, KvSourceLocationInfo location, KvPresetItem::Ptr item);

private:
    static void raise(Result result, KvSourceLocationInfo location, const KvPresetItem::Ptr& item, bool allow_throw);
};
} // namespace KV::Preset
