/*
 * Checks a commit id against what git reports for the source tree while the test runs. Every
 * question to git goes through one helper that gives nothing on a failed start, a time-out or an
 * error exit, so these cases look alike to the check. HEAD is asked for only once the tree has
 * proved to be the top of its repository.
 */
#include "Support/KvBuildVersion.h"

#include <JuceHeader.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace KV::Test
{
namespace
{
// The first line git writes, or nothing when it fails or does not end.
std::optional<std::string> askGit(const juce::StringArray& arguments)
{
    juce::StringArray command{"git", "-C", KV_SOURCE_ROOT};
    command.addArray(arguments);
    juce::ChildProcess git;
    if (!git.start(command, juce::ChildProcess::wantStdOut))
        return std::nullopt;
    if (!git.waitForProcessToFinish(30000))
    {
        git.kill();
        return std::nullopt;
    }
    const juce::String output = git.readAllProcessOutput();
    if (git.getExitCode() != 0)
        return std::nullopt;
    return output.upToFirstOccurrenceOf("\n", false, false).toStdString();
}
} // namespace

std::string projectVersion() { return KV_PROJECT_VERSION; }

::testing::AssertionResult isTheSourceTreesCommit(const std::string& id)
{
    const auto top = askGit({"rev-parse", "--show-toplevel"});
    std::error_code error;
    // Inside some other repository git succeeds too, but names that outer folder. The paths are
    // compared as file system entries, not as text, so a symbolic link to the same folder still
    // matches; with the error code, an unresolvable path gives false instead of throwing.
    const bool own_repository = top && std::filesystem::equivalent(*top, KV_SOURCE_ROOT, error);
    const auto head = own_repository ? askGit({"rev-parse", "--verify", "HEAD"}) : std::nullopt;
    if (!head)
    {
        if (id == "unknown")
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "\"" << id << "\": the source tree is in no repository of its own";
    }
    // A search from position 0 backwards can match only at the start, so this is a prefix test:
    // HEAD's first 9 digits pass, its first 8 do not.
    if (id.size() >= 9 && head->rfind(id, 0) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << id << "\" is not the source tree's commit " << *head;
}
} // namespace KV::Test
