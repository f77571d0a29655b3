#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

namespace KV::UI
{
// Opens every dialog and local help page, centred on the given parent (null:
// the active top-level window). Message thread only.
class KvIDialogs : public Interfaceable, public InterfaceClass<KvIDialogs>
{
public:
    ~KvIDialogs() override = default;

    virtual void showLayoutSettings(juce::Component* parent) = 0;
    virtual void showAnalysisSettings(juce::Component* parent) = 0;
    virtual void showGrooveStatistics(juce::Component* parent) = 0;
    virtual void showHelp(juce::Component* parent, const juce::String& anchor) = 0;
    virtual void showAcknowledgements(juce::Component* parent) = 0;
    virtual void showWhatsNew(juce::Component* parent) = 0;
    virtual void showAbout(juce::Component* parent) = 0;
    virtual void showEffectsDialogTest(juce::Component* parent) = 0;
    virtual void showApplicationSettings(juce::Component* parent) = 0;
    virtual void showProjectInfo(juce::Component* parent) = 0;
    virtual void showExportDialog(juce::Component* parent) = 0;
    virtual void showPresetDialog(juce::Component* parent) = 0;
    virtual void showSavePresetDialog(juce::Component* parent) = 0;
    // The crash report (none: an empty file) is listed and sent first;
    // `when_closed` (may be empty) runs once the dialog has closed.
    virtual void showSendCrashLogDialog(juce::Component* parent, const juce::File& crash_report,
                                        std::function<void()> when_closed) = 0;
    virtual void showTestDialog(juce::Component* parent) = 0;
    virtual void showDebugSettingsDialog(juce::Component* parent) = 0;
    // At quit, while the message loop still runs: the help pages' views stop
    // hearing their web processes, whose events would otherwise wait, after
    // the loop, for a message thread that never handles them.
    virtual void letGoOfWebProcesses() = 0;
};
} // namespace KV::UI
