/*
 * Runs the current test again under unshare and mounts small in-memory disks there. The probe and
 * the rerun use the same command words, so the probe answers for exactly the namespace the rerun
 * will ask for. An environment variable given to the child marks it as being inside.
 */
#include "Support/KvPrivateMountNamespace.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Support/KvTestSupport.h"

namespace KV::Test
{
namespace
{
// Its presence alone counts, whatever the value; it also keeps the child from starting yet another
// rerun.
constexpr const char* private_mounts_variable = "KV_TEST_PRIVATE_MOUNTS";

// The namespaces' own program (util-linux): a new mount namespace whose
// mounts stay in it; for a user other than root, in a user namespace too.
std::vector<std::string> unshareWords()
{
    std::vector<std::string> words{"unshare", "--mount", "--propagation", "private"};
    if (::geteuid() != 0)
        words.emplace_back("--map-root-user");
    return words;
}
} // namespace

bool isInPrivateMountNamespace()
{
    return std::getenv(private_mounts_variable) != nullptr;
}

bool canMakePrivateMountNamespace()
{
    juce::StringArray command;
    for (const auto& word : unshareWords())
        command.add(juce::String(word));
    // This program does nothing and succeeds, so the exit code tells whether unshare itself
    // worked.
    command.add("true");
    juce::ChildProcess probe;
    if (!probe.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;
    // Reading until the output ends keeps the child from blocking on a full pipe before the wait.
    probe.readAllProcessOutput();
    return probe.waitForProcessToFinish(10000) && probe.getExitCode() == 0;
}

int rerunInPrivateMountNamespace(std::chrono::seconds timeout)
{
    return rerunCurrentTest(unshareWords(), {{private_mounts_variable, "1"}}, timeout);
}

bool mountSmallDisk(const juce::File& folder, std::int64_t bytes)
{
    // Checked before anything is made: outside the namespace the mount would show in the machine's
    // own file system.
    if (!isInPrivateMountNamespace() || !folder.createDirectory().wasOk())
        return false;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    return ::mount("kv_test_disk", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV,
                   options.c_str()) == 0;
}
} // namespace KV::Test
