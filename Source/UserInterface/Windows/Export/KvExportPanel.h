#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "Components/ProjectData/ApplicationSettings/KvExportAudioFormat.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "UserInterface/Controls/KvControlSet.h"

namespace KV::UI
{
// What the three export pages share: the Export (also Return) and Back
// buttons, the dialog background, hiding the export window, the project-data
// read lock of an export and the messages to the user.
class KvExportPanel : public KvControlSet
{
public:
    ~KvExportPanel() override;

    // Installed by the export dialog; Back calls it, and it deletes the page.
    std::function<void()> m_back_callback;

    void paint(juce::Graphics& g) override;

    // Hides the nearest juce::DialogWindow above the page, if any.
    void closeDialogWindow();

    juce::TextButton& exportButton() noexcept { return m_export_button; }
    juce::TextButton& backButton() noexcept { return m_back_button; }

    // Raises Internal::TryLockError (207): the project data are busy.
    [[noreturn]] static void raiseBusy(const KvSourceLocationInfo& location);
    // Takes the project-data read lock without waiting; raises
    // Internal::TryLockError (207) when it is busy.
    static void lockForReading(KV::ProjectHandling::KvProjectDataLock& lock);
    // The same for the write lock.
    static void lockForWriting(KV::ProjectHandling::KvProjectDataLock& lock);

    // "Export Finished", naming the folder; asynchronous.
    static void showExportFinished(const juce::File& folder, juce::Component* parent);
    // A warning naming the sides the export refused.
    static void showRefused(const juce::String& message, juce::Component* parent);

    // The file extension of an export audio format.
    static juce::String extensionOf(KV::Data::KvExportAudioFormat format);

protected:
    KvExportPanel();

    // The Export button's action; runs inside the try/catch wrapper.
    virtual void onExport() = 0;

    // Export bottom right, Back bottom left, margin m.
    void layoutButtons();
    // Rebuilds the controls later on the message thread, never inline: the
    // control whose change asked for it is still in its click handling. A
    // page deleted in the meantime is left alone.
    void scheduleRebuild();

private:
    void onBack();

    juce::TextButton m_export_button;
    juce::TextButton m_back_button;
};
} // namespace KV::UI
