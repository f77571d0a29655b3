#pragma once

#include "Test/AutomatedTest/TestCommands/KvTestCommandId.h"

#include <memory>

namespace KV::Test::AutomatedTest
{
class KvAutomatedTestHelper;

// The root of every test command; a command lives for one run through the
// executor.
class KvTestCommandBase
{
public:
    virtual ~KvTestCommandBase() = default;
};

// Looks up the shared test helper of the application.
std::shared_ptr<KvAutomatedTestHelper> getSharedTestHelper();

// A test command with its id (the executor logs its name). Holds the one
// shared test helper; the look-up throws when no test factory is registered.
template <TestCommandId Id>
class KvTestCommand : public KvTestCommandBase
{
public:
    static constexpr TestCommandId CommandId = Id;

    KvTestCommand() : helper(getSharedTestHelper()) {}

protected:
    std::shared_ptr<KvAutomatedTestHelper> helper;
};
} // namespace KV::Test::AutomatedTest
