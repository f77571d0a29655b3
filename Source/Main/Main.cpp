#include <JuceHeader.h>

namespace KV::Main
{
// Stand-in application until the real start-up sequence exists: it opens
// its main window and quits cleanly when the window is closed.
class KelvaneApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return ProjectInfo::projectName; }
    const juce::String getApplicationVersion() override { return ProjectInfo::versionString; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise(const juce::String&) override
    {
        m_main_window = std::make_unique<MainWindow>(getApplicationName());
    }

    void shutdown() override { m_main_window.reset(); }

    void systemRequestedQuit() override { quit(); }

private:
    class MainWindow final : public juce::DocumentWindow
    {
    public:
        explicit MainWindow(const juce::String& name)
            : DocumentWindow(name, juce::Colours::black, DocumentWindow::allButtons)
        {
            setUsingNativeTitleBar(true);
            setResizable(true, true);
            centreWithSize(1280, 800);
            setVisible(true);
        }

        void closeButtonPressed() override
        {
            juce::JUCEApplication::getInstance()->systemRequestedQuit();
        }
    };

    std::unique_ptr<MainWindow> m_main_window;
};
} // namespace KV::Main

START_JUCE_APPLICATION(KV::Main::KelvaneApplication)
