#pragma once

#include "Utilities/KvSourceLocationInfo.h"
#include "Threading/SharedMutexWrapper.h"

#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace KV::Test::AutomatedTest
{
// Walks the error path of every check an operation reaches: while it exists
// it is the condition verifiers' test hook and makes every check location
// (the location text of a verifier call) fail the first time it is reached;
// run() repeats the operation until a repetition reaches no new location.
//
// The record of tested locations is shared with the installed hook, so a
// verifier that copied the hook just before the tester went still finds it
// alive; from then on it answers with the real condition. Checks on the
// thread that made the tester (the self-test's own thread, whose failures
// would end the suite instead of walking an error path) are left alone.
class KvAutomatedErrorTester
{
public:
    // `set_skip_result_checks` (may be empty) is switched on for the
    // tester's life: a forced failure may rightly change what commands check.
    explicit KvAutomatedErrorTester(std::function<void()> test,
                                    std::function<void(bool)> set_skip_result_checks = {});
    ~KvAutomatedErrorTester();

    KvAutomatedErrorTester(const KvAutomatedErrorTester&) = delete;
    KvAutomatedErrorTester& operator=(const KvAutomatedErrorTester&) = delete;

    // Repeats the operation until a repetition forces no failure, then logs
    // the number of tested locations. An empty operation throws
    // std::bad_function_call.
    void run();

    // The hook: false for a location reached for the first time, otherwise
    // the condition. The error code plays no part.
    bool testErrorsFunctor(int error_code, KvSourceLocationInfo location, bool condition);

    // The locations forced to fail, in the order of forcing.
    std::vector<std::string> getTestedLocations() const;

    // The MD5 digest of the text's bytes as 32 lowercase hex digits.
    static std::string locationHash(const std::string& location_text);

private:
    struct SharedState
    {
        mutable Orlisk::Lib::Threading::SharedMutexWrapper<std::shared_mutex> m_mutex;
        std::vector<std::string> m_tested_locations;
        bool m_error_injected = false;
        bool m_active = true;
        std::thread::id m_own_thread;
    };

    static bool decide(SharedState& state, const KvSourceLocationInfo& location, bool condition);

    std::shared_ptr<SharedState> m_state;
    std::function<void()> m_test_function;
    std::function<void(bool)> m_set_skip_result_checks;
};
} // namespace KV::Test::AutomatedTest
