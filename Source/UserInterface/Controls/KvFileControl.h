#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

#include "Components/ProjectData/Typewrapper/KvNotificationAction.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvControlChangeNotifier.h"
#include "UserInterface/Controls/KvDrawableButton.h"
#include "UserInterface/Controls/KvValueLabel.h"

namespace KV::UI
{
// A folder value: its name, its path (or "Default (…)"), a "..." button for
// the folder chooser and a reset button shown while the value is not the
// default. Writes with source Setter under the action current at
// construction. It takes no project-data lock: owners bind it to their own
// working copy, never to live shared data.
class KvFileControl : public juce::Component, public KvUIComponent, public KvControlChangeNotifier
{
public:
    // Asks the user for a folder (title, starting folder); empty when cancelled.
    using FolderChooser = std::function<std::optional<juce::File>(const juce::String&, const juce::File&)>;

    KvFileControl(KV::Data::KvProjectDataType<juce::File>& item, juce::String title);
    ~KvFileControl() override;

    void resized() override;

    // Replaces the operating system's modal folder chooser (tests run with no
    // window manager); an empty function puts it back. Returns the one before.
    static FolderChooser setFolderChooser(FolderChooser chooser);

    const juce::Label& nameLabel() const { return m_name_label; }
    const KvValueLabel& pathLabel() const { return m_path_label; }
    KvDrawableButton& resetButton() { return m_reset_button; }
    juce::TextButton& browseButton() { return m_browse_button; }

private:
    void updateDisplay();
    static FolderChooser& folderChooser();

    KV::Data::KvProjectDataType<juce::File>& m_data;
    juce::Label m_name_label;
    KvValueLabel m_path_label;
    KvDrawableButton m_reset_button;
    juce::TextButton m_browse_button;
    KV::Data::KvNotificationAction m_notification_action;
};
} // namespace KV::UI
