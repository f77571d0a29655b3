#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

#include "UserInterface/Common/KvBusyProjectRetry.h"
#include "UserInterface/Controls/KvControlSet.h"
#include "UserInterface/Windows/DialogWindow/KvDialogWindowComponent.h"
#include "UserInterface/Windows/DialogWindow/KvIDialogBase.h"

namespace KV::UI
{
// A dialog that edits private copies of project settings. Apply and Ok write
// the copies; Close (shown as Cancel while they hold edits) reloads them; a
// close with pending edits asks whether to apply them first. The project
// data is only ever tried from here: a busy project keeps the window and its
// edits.
class KvSettingsEditDialog : public KvControlSet, public KvIDialogBase, public KvDialogWindowComponent
{
public:
    ~KvSettingsEditDialog() override = default;

    // Reloads the copies from the project (controls not rebuilt); false when
    // the project was busy: nothing was read and a read again is due.
    virtual bool updateSettings() = 0;
    // Reloads the copies and rebuilds the controls from them, unless the
    // project was busy: a failed read leaves the controls as they are, so a
    // busy project does not rebuild them at every retry.
    void reloadSettings();
    // Writes the copies into the project; false when nothing was written.
    virtual bool applySettings() = 0;
    bool dialogShouldClose() override;
    void hideDialogWindow();

    juce::TextButton& applyButton() { return m_apply_button; }
    juce::TextButton& closeButton() { return m_close_button; }
    juce::TextButton& okButton() { return m_ok_button; }

protected:
    explicit KvSettingsEditDialog(KvDialogId dialog_id);

    // Apply and Ok (Return), both disabled, and Close (Escape).
    void addEditButtons();
    // "Cancel" while edited, and whether Apply and Ok can be pressed.
    void showEdited(bool edited, bool can_apply);
    // Whether the copies differ from the project; empty when it was busy.
    // Called with change propagation held back.
    virtual std::optional<bool> differsFromProject() = 0;
    virtual void updateButtonStates() = 0;
    // A close found the copies as the project holds them.
    virtual void closingUnedited() {}

    juce::TextButton m_apply_button;
    juce::TextButton m_close_button;
    juce::TextButton m_ok_button;

private:
    void onOk();
    void onClose();

    // A close that found the project busy is checked again (kept apart from
    // the copies' own retry, so a pending reload does not swallow it).
    KvBusyProjectRetry m_close_retry;
};
} // namespace KV::UI
