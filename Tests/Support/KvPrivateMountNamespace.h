#pragma once

#include <JuceHeader.h>

#include <chrono>
#include <cstdint>

namespace KV::Test
{
// A test that needs a file system of its own (a small disk that fills up)
// runs again in a child process in a mount namespace of its own: what it
// mounts there is seen by no other process and goes with it. Root has one
// by itself; another user needs the kernel's user namespaces.

// Whether this process runs in a mount namespace made by rerunInPrivateMountNamespace.
bool isInPrivateMountNamespace();
// Whether this machine gives this user a mount namespace of its own.
bool canMakePrivateMountNamespace();
// Runs the current test again in a mount namespace of its own; the child's
// exit code, or -1 (see rerunCurrentTest).
int rerunInPrivateMountNamespace(std::chrono::seconds timeout = std::chrono::seconds(120));
// Mounts an empty file system in memory that holds this many bytes on the
// folder (made when missing). Only in a private mount namespace; false when
// it could not be mounted.
bool mountSmallDisk(const juce::File& folder, std::int64_t bytes);
} // namespace KV::Test

// First statement of a test that mounts a file system: the test body runs in
// a child process in a mount namespace of its own, and is skipped, saying
// why, where the machine gives none.
#define KV_TEST_IN_PRIVATE_MOUNT_NAMESPACE()                                                                          \
    if (!KV::Test::isInPrivateMountNamespace())                                                                       \
    {                                                                                                                 \
        if (!KV::Test::canMakePrivateMountNamespace())                                                                \
            GTEST_SKIP() << "this user gets no mount namespace of its own here (unshare --mount fails)";             \
        ASSERT_EQ(KV::Test::rerunInPrivateMountNamespace(), 0);                                                       \
        return;                                                                                                       \
    }
