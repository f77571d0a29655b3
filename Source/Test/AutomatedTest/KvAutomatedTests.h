#pragma once

#include "Infrastructure/Common/KvApplicationExitCode.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadStartTest.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace KV::Test::AutomatedTest
{
class KvTestExecutionParameters;

// Starts a self-test run when RunTest arrives and asks a running one to stop
// on StopTest. Each run gets a thread of its own ("KvAutomatedTests") on
// which the runner carries out the suite in the run's assertion mode; the
// thread then turns the outcome into an exit code and reports it: a message
// box, or for a run from the command line a shut-down with that code. One
// run at a time: a RunTest while a run is active is refused.
class KvAutomatedTests : public KV::Messaging::KvMessageListener<KvAutomatedTests>
{
public:
    using MessageRunTest =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::RunTest, KV::Messaging::KvMessagePayloadStartTest>;
    using MessageStopTest =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::StopTest, KV::Messaging::KvMessageEmptyPayload>;
    using Parameters = std::shared_ptr<KvTestExecutionParameters>;
    // The suite of a run: builds the runner and runs it; returns at its end
    // or lets the failure that ended it pass.
    using Suite = std::function<void(const Parameters&)>;

    // How a run ended: its exit code, the text of its report and the title
    // of the box that shows it.
    struct Outcome
    {
        KV::Lifecycle::ApplicationExitCode exit_code = KV::Lifecycle::ApplicationExitCode::Success;
        std::string report;
        std::string title = "Automated tests";
    };

    KvAutomatedTests();
    // A run still active is asked to stop and waited for (at most
    // StopWaitSeconds): it drives services that end after this object.
    ~KvAutomatedTests() override;

    KvAutomatedTests(const KvAutomatedTests&) = delete;
    KvAutomatedTests& operator=(const KvAutomatedTests&) = delete;

    void onRunTest(MessageRunTest& message);
    void onStopTest(MessageStopTest& message);
    // Starts the run thread and returns at once; refused (with a log line)
    // while another run is active.
    void runTest(Parameters parameters);
    // The same for any suite; false when refused or when no thread started.
    static bool launchRun(Parameters parameters, Suite suite);

    // True from the start of a run thread until it has reported.
    static bool isRunActive() noexcept { return m_run_active.load(); }

    // The run body (on the calling thread): the suite inside the run's
    // assertion mode, then the report. The outcome is returned too.
    static Outcome runSuite(const Parameters& parameters, const Suite& suite);
    // The outcome of a suite that threw `failure` (null: it returned).
    static Outcome outcomeOf(const std::exception_ptr& failure);
    // Posts the shut-down (command-line run) or the message box.
    static void report(const Outcome& outcome, bool command_line);

    static constexpr int StopWaitSeconds = 10;
    // Reason given with the shut-down that ends a command-line run.
    static constexpr const char* ShutDownReason = "FunctionalityTestCommandLine";

private:
    // Exactly one run thread at a time, across objects: runs are process-wide.
    static inline std::atomic<bool> m_run_active{false};
};
} // namespace KV::Test::AutomatedTest
