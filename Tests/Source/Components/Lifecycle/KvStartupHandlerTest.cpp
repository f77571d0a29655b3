/*
 * Checks the order rules of the startup handler: which state counts as passed, what happens when a
 * state is set out of order, and what a failing step leaves behind. A step is a function run by
 * executeStartupStep, which hands it a proxy for setting the state. Results are read in three
 * ways: from the handler, from the captured log, and from a recorder of failed checks. Setting a
 * state that is already passed fails a check but is still logged and stored.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Components/Lifecycle/KvStartupHandler.h"
#include "Support/KvLogCapture.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvFailedChecks.h"

namespace
{
using KV::Lifecycle::KvStartupHandler;
using KV::Lifecycle::KvStartupHandlerProxy;
using KV::Lifecycle::StartupState;

// The state names of the log lines, in order.
std::vector<std::string> loggedStates(const KV::Test::KvLogCapture& log)
{
    const std::string marker = "Current startup state : ";
    std::vector<std::string> states;
    for (const auto& line : log.lines())
        if (const auto at = line.find(marker); at != std::string::npos)
        {
            auto state = line.substr(at + marker.size());
            // Trailing white space, such as a line end, would break the comparison with the plain
            // names. The cast is needed because std::isspace is undefined for negative char
            // values.
            while (!state.empty() && std::isspace(static_cast<unsigned char>(state.back())))
                state.pop_back();
            states.push_back(state);
        }
    return states;
}

TEST(KvStartupHandlerTest, FreshHandlerHasPassedOnlyUnknown)
{
    KvStartupHandler handler;
    // The current state itself counts as passed, so a new handler, which starts at Unknown, has
    // already passed Unknown.
    EXPECT_TRUE(handler.isStatePassed(StartupState::Unknown));
    EXPECT_FALSE(handler.isStatePassed(StartupState::LoggedConfigured));
    EXPECT_FALSE(handler.isUpAndRunning());
    EXPECT_FALSE(handler.isSuppressDialogs());
}

TEST(KvStartupHandlerTest, StepsAdvanceThroughEveryStateInOrderAndLogEach)
{
    KV::Test::KvLogCapture log;
    KV::Test::KvFailedCheckRecorder checks;
    KvStartupHandler handler;
    // Serves both as input for the steps and as the expected log, so the names must match the
    // StartupState enumerators. Unknown is left out because it is the starting point and never set
    // here.
    const std::vector<std::string> order{"LoggedConfigured",  "CommandLineFirstPhase",  "ExceptionHandlerRegistered",
                                         "InterfacesCreated", "MainWindowCreated",      "RunLevel_Running",
                                         "CommandLineSecondPhase", "PostInitDone", "UpAndRunning"};
    // Stops before the last name, since each round also looks at the next one. The nine names give
    // eight steps; UpAndRunning is left for setUpAndRunning().
    for (std::size_t index = 0; index + 1 < order.size(); ++index)
    {
        const auto state = *KV::Enum::fromName<StartupState>(order[index]);
        handler.executeStartupStep([state](KvStartupHandlerProxy& proxy) { proxy.setStartupState(state); });
        EXPECT_TRUE(handler.isStatePassed(state));
        EXPECT_FALSE(handler.isUpAndRunning()) << order[index];
        EXPECT_FALSE(handler.isStatePassed(*KV::Enum::fromName<StartupState>(order[index + 1])));
    }
    handler.setUpAndRunning();
    EXPECT_TRUE(handler.isUpAndRunning());
    // Eight lines come from the steps and the ninth from setUpAndRunning(), so that call has to
    // log its state as well.
    EXPECT_EQ(loggedStates(log), order);
    EXPECT_TRUE(checks.expressions().empty());
}

TEST(KvStartupHandlerTest, AStateNotBeyondTheCurrentOneIsReportedAndStored)
{
    struct Case
    {
        const char* name;
        std::vector<StartupState> sequence;
        int failed_checks;
        StartupState final_state;
    };
    // Each row starts from a new handler at Unknown. In "a step back", PostInitDone is ahead and
    // passes the check; LoggedConfigured is then already passed, which gives one failure, yet it
    // becomes the final state.
    const std::vector<Case> cases{
        {"same state twice", {StartupState::InterfacesCreated, StartupState::InterfacesCreated}, 1,
         StartupState::InterfacesCreated},
        {"a step back", {StartupState::PostInitDone, StartupState::LoggedConfigured}, 1, StartupState::LoggedConfigured},
        {"skipping ahead is allowed", {StartupState::LoggedConfigured, StartupState::PostInitDone}, 0,
         StartupState::PostInitDone},
        {"Unknown is never beyond", {StartupState::Unknown}, 1, StartupState::Unknown},
    };
    for (const auto& c : cases)
    {
        KV::Test::KvLogCapture log;
        KV::Test::KvFailedCheckRecorder checks;
        KvStartupHandler handler;
        {
            // Announces the failure just for rows that should have one, and just while the states
            // are being set. The recorder outside the block keeps the count for the comparison
            // afterwards.
            std::optional<KV::Test::KvExpectedFailedChecks> expected;
            if (c.failed_checks > 0)
                expected.emplace("!isStatePassed(startup_state)");
            for (const auto state : c.sequence)
                handler.setStartupState(state);
        }
        EXPECT_EQ(checks.count("!isStatePassed(startup_state)"), c.failed_checks) << c.name;
        EXPECT_EQ(handler.getStartupState(), c.final_state) << c.name;
        EXPECT_EQ(loggedStates(log).size(), c.sequence.size()) << c.name << ": every call is logged";
    }
}

TEST(KvStartupHandlerTest, EmptyStepThrowsAndChangesNothing)
{
    KvStartupHandler handler;
    // Moves away from Unknown first, so that a reset to the starting state would be noticed.
    handler.setStartupState(StartupState::LoggedConfigured);
    // The braces make an empty std::function, and calling that throws std::bad_function_call.
    EXPECT_THROW(handler.executeStartupStep({}), std::bad_function_call);
    EXPECT_EQ(handler.getStartupState(), StartupState::LoggedConfigured);
}

TEST(KvStartupHandlerTest, WhatAStepThrowsPassesThroughAndKeepsTheLastStateReached)
{
    KvStartupHandler handler;
    // The state is set before the throw, and nothing is rolled back: the handler keeps the last
    // state the step reached.
    EXPECT_THROW(handler.executeStartupStep([](KvStartupHandlerProxy& proxy) {
        proxy.setStartupState(StartupState::CommandLineFirstPhase);
        throw std::runtime_error("step failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(handler.getStartupState(), StartupState::CommandLineFirstPhase);
}
} // namespace
