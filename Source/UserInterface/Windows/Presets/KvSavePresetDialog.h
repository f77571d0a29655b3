#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

#include "Components/Presets/KvIPresetHandler.h"
#include "Components/ProjectHandling/KvIUserInteraction.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadCloseDialog.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Windows/DialogWindow/KvIDialogBase.h"

namespace KV::UI
{
// Saves the project's current settings as a user preset: a new name adds
// one, a user preset's name replaces its settings after a question, a factory
// preset's name is refused. The saved preset becomes the project's preset.
class KvSavePresetDialog final : public juce::Component,
                                 public KvUIComponent,
                                 public KvIDialogBase,
                                 public KV::Messaging::KvMessageListener<KvSavePresetDialog>
{
public:
    using MessageCloseDialog =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::CloseDialog, KV::Messaging::KvMessagePayloadCloseDialog>;

    KvSavePresetDialog();
    ~KvSavePresetDialog() override;

    void savePreset(const juce::String& name, KV::Preset::PresetType type);
    void handleMessageCloseDialog(const MessageCloseDialog& message);
    void closeDialogWindow(int result);

    // Whether a name may be saved: 1 to 99 characters.
    static bool isSavableName(const juce::String& name);

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    bool findPresetByName(const std::string& name, KV::Preset::KvPreset::Ptr& found);
    KvUserResponse askOverwritePreset(const KV::Preset::KvPreset::Ptr& preset);

    KV::Preset::KvIPresetHandler* m_preset_handler = nullptr;
    juce::TextButton m_button_save;
    juce::TextButton m_button_cancel;
    juce::Label m_name_label;
    juce::TextEditor m_name_editor;
};
} // namespace KV::UI
