#pragma once

namespace juce
{
class Component;
} // namespace juce

namespace KV::UI::Style
{
class KvIStyle;
}
namespace KV::ProjectHandling
{
class KvIProjectHandler;
}
namespace KV::UI
{
class KvICommandHandler;
}
namespace KV::ThreadPool
{
class KvIThreadPool;
}

namespace KV::Lifecycle
{
// What start-up does once the main window exists: logs, the first-start page,
// the application settings, the window's place (which first shows it), the
// update check, the report of an unclean end, the working folder, the
// temporary project folder, the new project, the developer build's commands
// and the second command-line phase. Message thread; used once per process.
class KvPostInitActions
{
public:
    explicit KvPostInitActions(juce::Component* main_component);

    void execute();

    void logDevelopmentStage();
    void logSystemInformation();
    void showWhatsNewOnFirstStart();
    void loadApplicationSettings();
    void restoreWindowPosition() const;
    void checkForUpdate() const;
    void checkLastSessionEnd();
    void setWorkingDirectory();
    void purgeTemporaryProjectFolder();
    void postProjectNew() const;
    void addDeveloperCommands() const;
    void executeCommandLineSecondPhase();

    // Unattended runs show no box (the test option or configuration item 23).
    static bool isUnattendedRun();

private:
    KV::UI::Style::KvIStyle* m_style = nullptr;
    juce::Component* m_main_component = nullptr;
    KV::ProjectHandling::KvIProjectHandler* m_project_handler = nullptr;
    KV::UI::KvICommandHandler* m_command_handler = nullptr;
    KV::ThreadPool::KvIThreadPool* m_thread_pool = nullptr;
};
} // namespace KV::Lifecycle
