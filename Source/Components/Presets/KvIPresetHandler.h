#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Components/Presets/detail/KvPreset.h"
#include "Infrastructure/Common/KvPresetsChangedType.h"
#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"
#include "Utilities/KvEnumNames.h"

namespace KV::Preset
{
using KvPresetPtrVector = std::vector<KvPreset::Ptr>;

// Metadata replaces name and description only; Settings takes the current
// project settings.
#define KV_PRESET_MODIFY_TYPE_LIST(X) X(Metadata, 0) X(Settings, 1)
KV_ENUM_CLASS(ModifyType, std::int32_t, KV_PRESET_MODIFY_TYPE_LIST)
#undef KV_PRESET_MODIFY_TYPE_LIST

// Up moves towards the front of the list (lower position indices).
#define KV_PRESET_POSITION_CHANGE_DIRECTION_LIST(X) X(Up, 1) X(Down, 2)
KV_ENUM_CLASS(PositionChangeDirection, std::int32_t, KV_PRESET_POSITION_CHANGE_DIRECTION_LIST)
#undef KV_PRESET_POSITION_CHANGE_DIRECTION_LIST

#define KV_PRESET_RESULT_LIST(X)                                                                      \
    X(Ok, 0) X(ContainerAddingPresetFailed, 1) X(ContainerDeletingPresetFailed, 2)                  \
    X(FileSavePresetFailed, 3) X(FileLoadPresetFailed, 4) X(FileDeletePresetFailed, 5)              \
    X(MaxPresetLimitReached, 6) X(InvalidPreset, 7) X(NoFactoryPresetsFound, 8) X(PresetNotFound, 9)
KV_ENUM_CLASS(Result, std::int32_t, KV_PRESET_RESULT_LIST)
#undef KV_PRESET_RESULT_LIST

// The presets service, found in the interface registry. An operation that
// returns a Result returns Result::Ok, or registers its failure with the
// error handler and throws KvError. Only loading preset files at start-up
// registers without throwing. Presets handed out are copies; changes reach
// the stored presets only through these operations. Every change is
// announced by a PresetsChanged message.
class KvIPresetHandler : public Interfaceable, public InterfaceClass<KvIPresetHandler>
{
public:
    ~KvIPresetHandler() override = default;

    // Loads the factory and user presets when the level becomes Initializing.
    void setRunLevel(RunLevel level) override = 0;

    // A new preset holding the current project settings; stored, written
    // (user presets) and announced. No lock required.
    virtual Result addPreset(PresetType preset_type, std::string preset_name, KvPreset::Ptr& new_preset_ptr) = 0;
    // A user preset with the same settings, named "<name> Copy", placed at the
    // end of the user presets. No lock required.
    virtual Result duplicatePreset(KvPreset::Ptr preset_to_duplicate_ptr, KvPreset::Ptr& duplicated_preset_ptr) = 0;
    // Removes the stored preset of that id and its file. No lock required.
    virtual Result deletePreset(KvPreset::Ptr preset_ptr) = 0;
    // The caller holds the project-data lock (read or write).
    virtual Result modifyPreset(KvPreset::Ptr preset_ptr, ModifyType modify_type) = 0;
    // Recorded in the application settings and their file. The caller holds
    // the project-data write lock.
    virtual Result setDefaultPreset(KvPreset::Ptr preset_ptr) = 0;
    // Exchanges positions with the preset `steps` places away. No lock required.
    virtual Result changePosition(const PresetId& preset_id, PositionChangeDirection direction, int steps) = 0;
    // Copies in position order (factory positions start at 0, user positions
    // at configuration item 6), so Both lists the factory presets first.
    virtual KvPresetPtrVector getPresets(PresetType preset_type) = 0;
    // Project settings and metadata take the preset's. The caller holds the
    // project-data write lock.
    virtual Result applyPreset(const PresetId& preset_id) = 0;
    // The same for the default preset; the first factory preset becomes the
    // default when none is stored. The caller holds the project-data write lock.
    virtual Result applyDefaultPreset() = 0;
};
} // namespace KV::Preset
