#pragma once

#include <functional>
#include <memory>

#include "UserInterface/Common/KvIDialogs.h"
#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
class KvDialogWindow;
class KvWebBrowserDialog;

// The one place that opens dialogs and local help pages. Settings windows and
// help pages are persistent windows kept here; every other dialog is a modal
// window owned by the framework while it is open. Dialogs that edit settings,
// presets or project information pause the commands while they are open.
class KvDialogs final : public KvUIComponent, public KvIDialogs
{
public:
    KvDialogs();
    ~KvDialogs() override;

    void showLayoutSettings(juce::Component* parent) override;
    void showAnalysisSettings(juce::Component* parent) override;
    void showGrooveStatistics(juce::Component* parent) override;
    void showHelp(juce::Component* parent, const juce::String& anchor) override;
    void showAcknowledgements(juce::Component* parent) override;
    void showWhatsNew(juce::Component* parent) override;
    void showAbout(juce::Component* parent) override;
    void showEffectsDialogTest(juce::Component* parent) override;
    void showApplicationSettings(juce::Component* parent) override;
    void showProjectInfo(juce::Component* parent) override;
    void showExportDialog(juce::Component* parent) override;
    void showPresetDialog(juce::Component* parent) override;
    void showSavePresetDialog(juce::Component* parent) override;
    void showSendCrashLogDialog(juce::Component* parent, const juce::File& crash_report,
                                std::function<void()> when_closed) override;
    void showTestDialog(juce::Component* parent) override;
    void showDebugSettingsDialog(juce::Component* parent) override;
    void letGoOfWebProcesses() override;

    // A window the framework owns, holding the content at its size, centred
    // on the parent; the caller makes it modal.
    static juce::DialogWindow* createModalWindow(std::unique_ptr<juce::Component> content, const juce::String& title,
                                                 juce::Component* parent, juce::Colour background);

private:
    enum class Commands
    {
        Running,
        Paused
    };

    void showSettingsWindow(std::unique_ptr<KvDialogWindow>& window,
                            const std::function<std::unique_ptr<juce::Component>()>& make_content,
                            const juce::String& title, juce::Component* parent);
    // `when_closed` (may be empty) runs once the window has closed.
    void launchModal(std::unique_ptr<juce::Component> content, const juce::String& title, juce::Component* parent,
                     Commands commands, std::function<void()> when_closed = {});
    // The help page's file, or an empty file after reporting it missing.
    juce::File findHelpPage(const juce::String& file_name, const char* missing_text) const;
    void showWebWindow(std::unique_ptr<KvWebBrowserDialog>& window, const juce::String& title,
                       const juce::File& page, juce::Component* parent, int width, int height, bool on_top);

    std::unique_ptr<KvWebBrowserDialog> m_help_dialog;
    std::unique_ptr<KvWebBrowserDialog> m_web_dialog;
    std::unique_ptr<KvDialogWindow> m_layout_settings_window;
    std::unique_ptr<KvDialogWindow> m_analysis_settings_window;
};
} // namespace KV::UI
