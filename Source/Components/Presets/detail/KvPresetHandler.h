#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Components/Presets/KvIPresetHandler.h"
#include "Components/Presets/detail/KvPresetFileHandler.h"
#include "Components/Presets/detail/KvPresetItem.h"
#include "Components/Presets/detail/KvPresetItemContainer.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "Utilities/EnumFlags.h"
#include "Utilities/KvSourceLocationInfo.h"

namespace KV::Preset
{
// Owns every preset while the application runs: loads the factory presets
// (embedded) and the user presets (files) at start-up, writes every change
// through to disk at once, applies presets to the project and keeps each
// preset's modified and default flags in step with the project settings.
// Every change is announced with PresetsChanged.
class KvPresetHandler : public KvIPresetHandler,
                        public KV::Data::KvProjectDataChangeNotificationClient<KvPresetHandler>,
                        public KV::StateMachine::KvIStateMachineListener
{
public:
    // Needs the change-notification dispatcher and the state machine.
    KvPresetHandler();
    ~KvPresetHandler() override;

    KvPresetHandler(const KvPresetHandler&) = delete;
    KvPresetHandler& operator=(const KvPresetHandler&) = delete;

    void setRunLevel(RunLevel level) override;

    Result addPreset(PresetType preset_type, std::string preset_name, KvPreset::Ptr& new_preset_ptr) override;
    Result duplicatePreset(KvPreset::Ptr preset_to_duplicate_ptr, KvPreset::Ptr& duplicated_preset_ptr) override;
    Result deletePreset(KvPreset::Ptr preset_ptr) override;
    Result modifyPreset(KvPreset::Ptr preset_ptr, ModifyType modify_type) override;
    Result setDefaultPreset(KvPreset::Ptr preset_ptr) override;
    Result changePosition(const PresetId& preset_id, PositionChangeDirection direction, int steps) override;
    KvPresetPtrVector getPresets(PresetType preset_type) override;
    Result applyPreset(const PresetId& preset_id) override;
    Result applyDefaultPreset() override;

    // Change notification: only changes of the project-data domain count;
    // a change of the project settings refreshes the snapshot and the flags.
    void projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification) override;
    KV::Data::KvNotificationProfile::EntryList getNotificationRegistrations() override;

    // Entering DiscLayout refreshes the snapshot (when the data can be read
    // without waiting) and the flags.
    void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;
    void StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;

private:
    using ChangeFlags = Orlisk::Lib::Util::EnumFlags<PresetsChangedType>;

    void loadPresets();
    void loadPresets(PresetType preset_type);
    void persistLoadRepairs(const KvPresetItem::Ptr& item, const PresetId& loaded_id, int loaded_position);
    void logPresets(PresetType preset_type);
    Result addPresetItem(KvPresetItem::Ptr preset_item_to_add);
    Result savePresetToDisk(KvPresetItem::Ptr preset_item_ptr);
    Result deletePresetFromDisk(KvPresetItem::Ptr preset_item_ptr);
    // A failed file operation becomes `failure`, reported at `location`.
    static Result reportFileStatus(FileStatus status, Result failure, const KvSourceLocationInfo& location,
                                   const KvPresetItem::Ptr& item);
    Result applyPreset(const PresetId& preset_id, KV::Data::SendNotification send);
    void updateProjectMetaData(KvPresetItem::Ptr preset_item_ptr) const;
    // Adding or duplicating a user preset beyond the limit is refused.
    void checkUserPresetLimit(PresetType preset_type) const;
    void postPresetsChanged(PresetsChangedType change, const PresetId& id);

    KvPresetItemContainer m_preset_item_container;
    KvPresetFileHandler m_preset_file_handler;
    int m_max_user_presets = 1000;
    std::atomic<std::uint32_t> m_pending_changes{0};
};
} // namespace KV::Preset
