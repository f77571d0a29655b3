#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <optional>

#include "Components/Presets/KvIPresetHandler.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadPresetChanged.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvComboBox.h"
#include "UserInterface/Controls/KvDrawableButton.h"

namespace KV::UI
{
class KvICommandHandler;

// The bar under the tracks tree: the preset list (factory presets, a
// separator, user presets) and the layout settings, save and edit buttons.
// Only a user's choice in the list applies a preset.
class KvPresetControlSection : public juce::Component,
                               public KvUIComponent,
                               public KV::Messaging::KvMessageListener<KvPresetControlSection>
{
public:
    using PresetId = KV::Preset::PresetId;
    using KvPreset = KV::Preset::KvPreset;
    using MessagePresetsChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::PresetsChanged, KV::Messaging::KvMessagePayloadPresetChanged>;
    using MessageProjectMetadataChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ProjectMetadataChanged, KV::Messaging::KvMessageEmptyPayload>;

    KvPresetControlSection();
    ~KvPresetControlSection() override;

    // Rebuilds the list from the preset handler.
    void updatePresets();
    void fillComboBox();
    // Shows a listed preset's entry as chosen, without notification, and makes it current.
    void setSelectedPreset(PresetId preset_id);
    KvPreset::Ptr getPresetById(PresetId preset_id);
    std::optional<int> findItemId(const KvPreset::Ptr& preset);
    PresetId getSelectedPresetId() const;
    // The list's change callback: applies the chosen preset.
    void applySelectedPreset();

    void handleMessagePresetsChanged(MessagePresetsChanged& message);
    void handleMessageProjectMetadataChanged(MessageProjectMetadataChanged& message);
    // Makes the preset the project's settings came from current, marked when
    // they differ from it; a busy project is read at the next presets change.
    void readProjectPreset();

    void paint(juce::Graphics& g) override;
    void resized() override;

    const PresetId& getCurrentPresetId() const { return m_current_preset_id; }
    juce::ComboBox& getComboBox() { return m_combo_box; }

private:
    KvICommandHandler* m_command_handler = nullptr;
    KV::Preset::KvIPresetHandler* m_preset_handler = nullptr;
    KvComboBox m_combo_box;
    const int m_factory_item_id_offset = 10000;
    const int m_user_item_id_offset = 20000;
    KvDrawableButton m_layout_settings_button;
    KvDrawableButton m_save_preset_button;
    KvDrawableButton m_edit_presets_button;
    std::map<int, KvPreset::Ptr> m_item_ids_map;
    PresetId m_current_preset_id = PresetId::null();
    PresetId m_default_preset_id;
    bool m_project_preset_unread = false;

    JUCE_DECLARE_NON_COPYABLE(KvPresetControlSection)
};
} // namespace KV::UI
