#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/Presets/KvIPresetHandler.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadCloseDialog.h"
#include "Infrastructure/Messaging/KvMessagePayloadPresetChanged.h"
#include "UserInterface/Common/KvBusyProjectRetry.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Windows/DialogWindow/KvIDialogBase.h"
#include "UserInterface/Windows/Presets/KvPresetTreeView.h"

namespace KV::UI
{
// The preset manager: the preset tree, the selected preset's description and
// the buttons that duplicate, rename, delete, make default and move presets.
// Presets change only through the preset handler; the dialog follows its
// PresetsChanged messages.
class KvPresetDialog final : public juce::Component,
                             public juce::TextEditor::Listener,
                             public KvUIComponent,
                             public KV::Messaging::KvMessageListener<KvPresetDialog>,
                             public KvIDialogBase
{
public:
    using MessageCloseDialog =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::CloseDialog, KV::Messaging::KvMessagePayloadCloseDialog>;
    using MessagePresetsChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::PresetsChanged, KV::Messaging::KvMessagePayloadPresetChanged>;

    // Throws KvError when the project data cannot be read at once.
    KvPresetDialog();
    ~KvPresetDialog() override;

    void updateControls();
    void selectAppliedPresetOfPreset();
    void onSelectionChanged(KV::Preset::KvPreset::Ptr preset);
    void rebuildPresetTree();
    void handleMessageCloseDialog(const MessageCloseDialog& message);
    void handleMessagePresetsChanged(const MessagePresetsChanged& message);
    void textEditorFocusLost(juce::TextEditor& editor) override;
    void closeDialogWindow(int result);

    // Whether a PresetsChanged message with these flags needs a new tree: a
    // change of the list (or none named), or a new default preset.
    static bool needsRebuild(std::uint32_t flags);

    void duplicateSelectedPreset();
    void renameSelectedPreset();
    void deleteSelectedPreset();
    void setDefaultPreset();
    void moveSelectedPreset(KV::Preset::PositionChangeDirection direction, int steps);

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    // Stores a changed description into the selected preset.
    void commitDescription();
    // With the project data busy the text is stored a moment later.
    void storeDescription(const KV::Preset::KvPreset::Ptr& preset, const std::string& text);

    KV::Preset::KvIPresetHandler* m_preset_handler = nullptr;
    KV::Preset::KvPreset::Ptr m_selected_preset;
    KV::Preset::PresetId m_selected_preset_id = KV::Preset::PresetId::null();
    juce::TextButton m_button_duplicate;
    juce::TextButton m_button_rename;
    juce::TextButton m_button_delete;
    juce::TextButton m_button_default;
    juce::TextButton m_button_close;
    juce::TextButton m_button_move_up;
    juce::TextButton m_button_move_down;
    KvPresetTreeView m_preset_tree;
    juce::TextEditor m_description_editor;
    KvBusyProjectRetry m_busy_retry;
};
} // namespace KV::UI
