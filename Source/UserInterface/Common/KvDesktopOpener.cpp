/*
 * Hands an address or a file path to the desktop's opener as a separate program. openUrl first
 * checks the scheme, openFile passes the full path, and both go through launch, which uses the
 * launcher that was set or else spawnDetached. A true result means only that the opener started,
 * not that it could show anything.
 */
#include "UserInterface/Common/KvDesktopOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Logging/KvLog.h"

extern char** environ;

namespace KV::UI
{
namespace
{
constexpr const char* desktop_opener = "xdg-open";

bool spawnDetached(const juce::StringArray& arguments)
{
    std::vector<std::string> texts;
    for (const auto& argument : arguments)
        texts.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back(text.data());
    // The argument vector must end with a null pointer.
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // The opener hands the address on and ends; reap it so no zombie stays.
    std::thread([pid]() { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
}

// Guards launcher_in_use, which setLauncher and launch may reach from different threads.
std::mutex launcher_mutex;
KvDesktopOpener::Launcher launcher_in_use;

bool launch(const juce::StringArray& arguments)
{
    KvDesktopOpener::Launcher launcher;
    {
        // Only the copy is made under the lock: a launcher that calls setLauncher itself would
        // otherwise deadlock.
        std::lock_guard lock(launcher_mutex);
        launcher = launcher_in_use;
    }
    const bool started = launcher ? launcher(arguments) : spawnDetached(arguments);
    // Both callers pass two arguments, so arguments[1] is the address or the path.
    if (!started)
        KV_LOG(Error, MainComponent, "Desktop opener could not be started for: " << arguments[1].toStdString());
    return started;
}
} // namespace

bool KvDesktopOpener::openUrl(const juce::String& url)
{
    const juce::String scheme = url.upToFirstOccurrenceOf(":", false, false).toLowerCase();
    const bool allowed = url.containsChar(':') && (scheme == "http" || scheme == "https" || scheme == "file");
    if (!allowed)
    {
        KV_LOG(Error, MainComponent, "Refused to open an address of another kind than http, https or file: "
                                         << url.toStdString());
        return false;
    }
    return launch({desktop_opener, url});
}

bool KvDesktopOpener::openFile(const juce::File& file)
{
    // A full path begins with "/", so the opener never takes it for an option.
    return launch({desktop_opener, file.getFullPathName()});
}

void KvDesktopOpener::setLauncher(Launcher launcher)
{
    std::lock_guard lock(launcher_mutex);
    launcher_in_use = std::move(launcher);
}
} // namespace KV::UI
