#pragma once

#include <functional>
#include <string>
#include <utility>

#include "Utilities/KvAssertionControl.h"

namespace KV::Test
{
// Every internal check that fails during a test fails that test, naming the
// check and its place; so does every assertion of the framework that fires
// (Debug builds), whose expression reads "JUCE Assertion failure in
// <file>:<line>". The test main installs it once.
void installFailedCheckCounting();

// What failed and was not expected since the last call, one line per check
// (with how often it failed), and forgets it. Empty when nothing failed.
std::string takeUnexpectedFailedChecks();

// A test that fails internal checks on purpose says so with this scope:
// checks that fail while it lives, on any thread, are expected; when it ends
// at least one must have failed. With `expression_part`, only checks whose
// expression holds it are expected, and one of them must have failed.
class KvExpectedFailedChecks
{
public:
    explicit KvExpectedFailedChecks(std::string expression_part = {});
    ~KvExpectedFailedChecks();
    KvExpectedFailedChecks(const KvExpectedFailedChecks&) = delete;
    KvExpectedFailedChecks& operator=(const KvExpectedFailedChecks&) = delete;

    // How many expected checks failed so far.
    int count() const;

private:
    int m_id;
};

// Runs the action, which fails a check whose expression holds
// `expression_part` on purpose, in the narrowest scope, and gives back what
// it returns (also an object that cannot be copied or moved).
template <typename Action>
decltype(auto) failingCheck(std::string expression_part, Action&& action)
{
    const KvExpectedFailedChecks expected(std::move(expression_part));
    return std::forward<Action>(action)();
}

// Runs the action in a throwing mode (ThrowException or ThrowKvErrorViaEH)
// as a check that is meant to fail; true when the mode's exception came.
bool expectFailedCheck(KV::Util::KvAssertionControl::AssertionMode mode, const std::function<void()>& action);
} // namespace KV::Test
