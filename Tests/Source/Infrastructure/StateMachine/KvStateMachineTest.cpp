/*
 * Runs the real state machine with its messages and pool jobs against a test double of the project
 * handler, and checks the result from several sides. A test posts events, pumps the message loop
 * until the machine is idle, and then compares the captured log, the notifications told to
 * listeners, the send ids told to testing listeners and the calls the double recorded. The machine
 * has to be initialised before events are posted, and the double ends a processing state by
 * posting the ending event unless a test gives it another behaviour. The later tests cover
 * throwing actions, undefined events, the table description, shutdown and the notification
 * barrier.
 */
#include "KvStateMachineTestEnvironment.h"

#include "Infrastructure/StateMachine/KvEventAddTracks.h"
#include "Infrastructure/StateMachine/KvEventGenerateGroove.h"
#include "Infrastructure/StateMachine/KvEventMoveTracks.h"
#include "Infrastructure/StateMachine/KvEventProjectProcessing.h"
#include "Infrastructure/StateMachine/KvEventRemoveSides.h"
#include "Infrastructure/StateMachine/KvEventRemoveTracks.h"
#include "Infrastructure/StateMachine/KvEventSwitchCurrentSide.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Infrastructure/StateMachine/KvStateMachineInfo.h"
#include "Logging/KvLog.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvLogCapture.h"
#include "Utilities/FinalAction.h"
#include "Utilities/KvTemporaryAssertionModeChanger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <sstream>

namespace
{
using namespace KV::StateMachine;
using KV::Test::KvLogCapture;
using KV::Test::KvProjectHandlerTestDouble;
using KV::Test::KvRecordingListener;
using KV::Test::KvRecordingTestingListener;
using KV::Test::KvStateMachineTestEnvironment;
using StateMachineClient::EventId;
using StateMachineClient::StateId;
using Behaviour = KvProjectHandlerTestDouble::Behaviour;

// Index of the first captured line at or after `from` that contains the text; -1 when none.
int findLine(const std::vector<std::string>& lines, const std::string& text, int from = 0)
{
    // A negative start is raised to 0, so the -1 of an earlier failed search can be passed in
    // without indexing before the first line.
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i)
        if (lines[static_cast<std::size_t>(i)].find(text) != std::string::npos)
            return i;
    return -1;
}

// Each text appears after the one before it.
::testing::AssertionResult linesInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& texts)
{
    int position = 0;
    for (const auto& text : texts)
    {
        const int found = findLine(lines, text, position);
        if (found < 0)
            return ::testing::AssertionFailure() << "not found in order: " << text;
        // The next search starts one line further on, so one line cannot satisfy two texts. With a
        // match at index 4 the following text is looked for from index 5; other lines may lie
        // between the two.
        position = found + 1;
    }
    return ::testing::AssertionSuccess();
}

juce::Array<juce::File> someFiles()
{
    return {juce::File("/music/a.wav"), juce::File("/music/b.wav")};
}

// A new fixture is built for each test, so the log, the machine and the recorded handler calls
// start empty.
class StateMachineTest : public ::testing::Test
{
protected:
    // Installed before any of the machine's threads runs: installing a log
    // sink while other threads log is not safe.
    KvLogCapture log;
    // Members are destroyed in reverse order, so the environment goes before the log capture
    // declared above it. Swapping the two would remove the log sink while the environment still
    // exists.
    KvStateMachineTestEnvironment env;
};

// Follows the first transition from Invalid to DiscLayout. The listener is created before the
// initialisation, as one created later could miss the initial entry.
TEST_F(StateMachineTest, InitialiseEntersDiscLayoutFromAPoolJobAndTellsTheListeners)
{
    KvRecordingListener listener;
    EXPECT_EQ(env.machine().getCurrentState(), StateId::Invalid);
    // Invalid as the argument asks about the machine's current state: here that is not a
    // processing state, while the same call returns true in a later test during the tracks
    // processing.
    EXPECT_FALSE(env.machine().isProcessingState(StateId::Invalid));
    EXPECT_TRUE(env.machine().isIdleState(StateId::Invalid));

    ASSERT_TRUE(env.initialise());
    // The listener is told through the message loop, so the loop has to be pumped before the first
    // notification can be read.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !listener.notifications().empty(); }));

    EXPECT_EQ(env.machine().getCurrentState(), StateId::DiscLayout);
    const auto first = listener.notifications().front();
    EXPECT_EQ(first, (KvRecordingListener::Notification{true, StateId::DiscLayout, EventId::SetInitalState, true}));
    EXPECT_TRUE(first.on_message_thread);
    EXPECT_TRUE(log.contains("State changed: [Invalid] --> [DiscLayout]"));
    EXPECT_TRUE(log.contains("[DiscLayout] Done: State ENTRY for event <SetInitalState>"));
}

// Testing listeners are kept per registration: one added twice is told twice, and removing one
// that was not added has no effect.
TEST_F(StateMachineTest, SendIdsIncreaseAndReachTheTestingListenersInOrder)
{
    ASSERT_TRUE(env.initialise());
    KvRecordingTestingListener twice;
    KvRecordingTestingListener removed;
    env.machine().addTestingListener(&twice);
    env.machine().addTestingListener(&twice);
    env.machine().addTestingListener(&removed);
    env.machine().removeTestingListener(&removed);
    KvRecordingTestingListener never_added;
    env.machine().removeTestingListener(&never_added);

    const int first = KvPoster::postEventAsync<KvEventSwitchCurrentSide>(1);
    const int second = KvPoster::postEventAsync<KvEventSwitchCurrentSide>(2);
    // The test relies on increasing ids, not on consecutive ones.
    EXPECT_GT(second, first);
    ASSERT_TRUE(env.waitUntilIdle());

    // Both registrations hear of the first event before either hears of the second, hence first,
    // first, second, second and not first, second, first, second.
    EXPECT_EQ(twice.sendIds(), (std::vector<int>{first, first, second, second}));
    EXPECT_TRUE(removed.sendIds().empty());
    EXPECT_EQ(env.machine().getLastProcessedEventSendId(), second);
    // The double keeps the index of the latest switch, so 2 also shows that the event for side 1
    // did not run last.
    EXPECT_EQ(env.handler().getCurrentSideIndex(), 2);
    // One removal for each addition. The listener is a local that dies before the fixture's
    // machine, so no pointer to it may stay registered.
    env.machine().removeTestingListener(&twice);
    env.machine().removeTestingListener(&twice);
}

// Shows by the order of log lines that the table decides per transition when the action runs.
// GenerateGroove has its action before the state changes, AddTracks after the new state has been
// entered.
TEST_F(StateMachineTest, TransitionTraceShowsTheInvocationPoints)
{
    ASSERT_TRUE(env.initialise());
    log.clear();

    // Invocation point 2: the action runs after the exit, before the state changes.
    KvPoster::postEventAsync<KvEventGenerateGroove>(KvEventGenerateGroove::SourceOfGenerateGroove::UserInitiated);
    ASSERT_TRUE(env.waitUntilIdle());
    // The text of the processing line stops at the opening bracket because the send id that
    // follows differs from run to run. Other lines may appear in between; just the order of these
    // is fixed.
    EXPECT_TRUE(linesInOrder(log.lines(), {"Begin Transition \\\\\\",
                                           "[DiscLayout] Processing event <GenerateGroove(",
                                           "Transition in progress: [DiscLayout] --> [GrooveProcessing]",
                                           "[DiscLayout] State EXIT for event <GenerateGroove>",
                                           "[DiscLayout] Done: State EXIT for event <GenerateGroove>",
                                           "[DiscLayout] Invoking event action for <GenerateGroove>",
                                           "State changed: [DiscLayout] --> [GrooveProcessing]",
                                           "[GrooveProcessing] State ENTRY for event <GenerateGroove>",
                                           "[GrooveProcessing] Done: State ENTRY for event <GenerateGroove>",
                                           "[GrooveProcessing] State transition finished triggered by event <GenerateGroove>",
                                           "------------------------------- End Transition ///"}));

    // Invocation point 8: the action runs after the entry has reached the listeners.
    log.clear();
    KvPoster::postEventAsync<KvEventAddTracks>(someFiles());
    ASSERT_TRUE(env.waitUntilIdle());
    EXPECT_TRUE(linesInOrder(log.lines(), {"State changed: [DiscLayout] --> [TracksProcessing]",
                                           "[TracksProcessing] Done: State ENTRY for event <AddTracks>",
                                           "[TracksProcessing] Invoking event action for <AddTracks>",
                                           "[TracksProcessing] State transition finished triggered by event <AddTracks>"}));

    const auto calls = env.handler().getCalls();
    ASSERT_EQ(calls.size(), 2u);
    // The double notes the machine's state at the moment of the call. The groove action still sees
    // the old state DiscLayout, while the tracks action already sees TracksProcessing.
    EXPECT_EQ(calls[0].state_at_call, StateId::DiscLayout);
    EXPECT_EQ(calls[1].state_at_call, StateId::TracksProcessing);
    for (const auto& call : calls)
        EXPECT_NE(call.thread, std::this_thread::get_id()) << "actions never run on the message thread";
}

// Takes its time over every notification, as a busy user interface would.
class KvSlowListener : public KV::StateMachine::KvIStateMachineListener
{
public:
    void StateEntry(StateId state, StateMachineClient::EventPtr) override
    {
        // The pause comes before the log line. A transition that did not wait would write its Done
        // line within these 200 milliseconds and so ahead of the listener's line, which makes the
        // wrong order visible.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        KV_LOG(Info, Test, "Slow listener told of the entry into " << KV::Enum::name(state));
    }
};

// The action of AddTracks must not start while a listener is still busy with the entry into
// TracksProcessing, however long the listener takes.
TEST_F(StateMachineTest, TheTransitionWaitsUntilEveryListenerHasBeenTold)
{
    ASSERT_TRUE(env.initialise());
    // Constructing the listener is enough for it to be told; the test makes no call to register
    // it.
    KvSlowListener slow;
    log.clear();

    KvPoster::postEventAsync<KvEventAddTracks>(someFiles());
    ASSERT_TRUE(env.waitUntilIdle());
    EXPECT_TRUE(linesInOrder(log.lines(), {"[TracksProcessing] State ENTRY for event <AddTracks>",
                                           "Slow listener told of the entry into TracksProcessing",
                                           "[TracksProcessing] Done: State ENTRY for event <AddTracks>",
                                           "[TracksProcessing] Invoking event action for <AddTracks>"}));
}

// A transition back into the same state is carried out in full, so listeners see an exit and an
// entry although the state value stays the same.
TEST_F(StateMachineTest, ASelfTransitionReportsExitAndEntryOfTheSameState)
{
    ASSERT_TRUE(env.initialise());
    KvRecordingListener listener;
    log.clear();
    // The groove processing fails and asks for its cancellation, which stays in GrooveProcessing.
    env.handler().setBehaviour(EventId::GenerateGroove, Behaviour::Fail);

    KvPoster::postEventAsync<KvEventGenerateGroove>(KvEventGenerateGroove::SourceOfGenerateGroove::UserInitiated);
    ASSERT_TRUE(env.waitUntilIdle());

    EXPECT_TRUE(log.contains("State changed: [GrooveProcessing] --> [GrooveProcessing]"));
    using N = KvRecordingListener::Notification;
    // Three events ran, with one exit and one entry each, which gives six notifications:
    // GenerateGroove, CancelGrooveProcessing and GrooveProcessingDidCancel. The flag in front is
    // true for an entry. An exit names the state being left, and an entry the state being entered.
    EXPECT_EQ(listener.notifications(),
              (std::vector<N>{{false, StateId::DiscLayout, EventId::GenerateGroove, true},
                              {true, StateId::GrooveProcessing, EventId::GenerateGroove, true},
                              {false, StateId::GrooveProcessing, EventId::CancelGrooveProcessing, true},
                              {true, StateId::GrooveProcessing, EventId::CancelGrooveProcessing, true},
                              {false, StateId::GrooveProcessing, EventId::GrooveProcessingDidCancel, true},
                              {true, StateId::DiscLayout, EventId::GrooveProcessingDidCancel, true}}));
    for (const auto& notification : listener.notifications())
        EXPECT_TRUE(notification.on_message_thread);
    // Two calls for three events: the ending event GrooveProcessingDidCancel changes the state
    // without calling the handler.
    EXPECT_EQ(env.handler().getCalledEvents(),
              (std::vector<EventId>{EventId::GenerateGroove, EventId::CancelGrooveProcessing}));
}

// Two events are held back behind one processing state. They must be fed one at a time, because
// feeding the first one starts a new processing state that closes the machine to the second.
TEST_F(StateMachineTest, HeldBackEventsAreFedInArrivalOrderAfterTheRunningProcessingEnds)
{
    ASSERT_TRUE(env.initialise());
    log.clear();

    // NewProject and ClearGroove arrive while the tracks are processed; NewProject
    // then starts a processing state of its own, so ClearGroove waits for its end too.
    KvPoster::postEventAsync<KvEventAddTracks>(someFiles());
    const int new_project = KvPoster::postEventAsync<KvEvent<EventId::NewProject>>();
    const int clear_groove = KvPoster::postEventAsync<KvEvent<EventId::ClearGroove>>();
    ASSERT_TRUE(env.waitUntilIdle());

    EXPECT_EQ(env.handler().getCalledEvents(),
              (std::vector<EventId>{EventId::AddTracks, EventId::NewProject, EventId::ClearGroove}));
    const auto lines = log.lines();
    // The send id is part of the text, so the search cannot match another event of the same kind.
    const std::string new_project_text = "<NewProject(" + std::to_string(new_project) + ")>";
    const std::string clear_groove_text = "<ClearGroove(" + std::to_string(clear_groove) + ")>";
    // The counts are taken after an event was fed: two are held back, so 1 remains once NewProject
    // has gone and 0 once ClearGroove has gone. Each feeding must come after the event that ended
    // the processing before it.
    EXPECT_TRUE(linesInOrder(lines, {"SMGatekeeper: Event not defined for state. Event queued: " + new_project_text,
                                     "SMGatekeeper: Event not defined for state. Event queued: " + clear_groove_text,
                                     "Processing event <TracksProcessingDidFinish(",
                                     "SMGatekeeper: Processing queue. Feeding event to state machine: " + new_project_text,
                                     "SMGatekeeper: Num queue entries:1, SMQueue empty:",
                                     "Processing event <ProjectProcessingDidFinish(",
                                     "SMGatekeeper: Processing queue. Feeding event to state machine: " + clear_groove_text,
                                     "SMGatekeeper: Num queue entries:0, SMQueue empty:"}));
}

// The argument decides whether held-back events count as pending. With false, a machine that
// merely waits for its processing to end reports nothing pending.
TEST_F(StateMachineTest, PendingEventsCountHeldBackEventsOnlyWhenAsked)
{
    ASSERT_TRUE(env.initialise());
    EXPECT_FALSE(env.machine().hasPendingEvents(true));
    EXPECT_FALSE(env.machine().hasPendingEvents(false));

    // The tracks processing stays open until the test ends it.
    env.handler().setBehaviour(EventId::AddTracks, Behaviour::Hold);
    KvPoster::postEventAsync<KvEventAddTracks>(someFiles());
    KvPoster::postEventAsync<KvEvent<EventId::NewProject>>();
    // This combination is reached when AddTracks has been taken and NewProject is the one event
    // left, held back by the gatekeeper. Waiting for idle would not work here, as the processing
    // stays open.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return env.machine().hasPendingEvents(true) && !env.machine().hasPendingEvents(false); }));
    EXPECT_EQ(env.machine().getCurrentState(), StateId::TracksProcessing);
    EXPECT_TRUE(env.machine().isProcessingState(StateId::Invalid));

    // Hold posts nothing, so the test has to send the ending event itself. That also releases
    // NewProject, which then runs as usual.
    KvPoster::postEventAsync<KvEvent<EventId::TracksProcessingDidFinish>>();
    ASSERT_TRUE(env.waitUntilIdle());
    EXPECT_FALSE(env.machine().hasPendingEvents(true));
    EXPECT_FALSE(env.machine().hasPendingEvents(false));
    EXPECT_EQ(env.handler().getCalledEvents(), (std::vector<EventId>{EventId::AddTracks, EventId::NewProject}));
}

// One request together with the handler calls it should lead to, including those of follow-up
// events.
struct RoundTrip
{
    const char* name;
    std::function<void()> post;
    // Sets up the double before the request is posted; null when its default behaviour is wanted.
    std::function<void(KvProjectHandlerTestDouble&)> prepare;
    // Besides being the expected result, this list tells the loop which behaviours to reset, so an
    // event changed in prepare has to appear here.
    std::vector<EventId> calls;
};

// Sends the requests through one and the same machine, one after another. A trip that did not
// return to DiscLayout would hold back the request of the next one, so the trips also check each
// other.
TEST_F(StateMachineTest, RoundTripsThroughEveryProcessingStateEndInDiscLayout)
{
    ASSERT_TRUE(env.initialise());
    const std::vector<RoundTrip> trips{
        {"add tracks", [] { KvPoster::postEventAsync<KvEventAddTracks>(someFiles(), 0, 1); }, nullptr,
         {EventId::AddTracks}},
        {"add tracks that fails cancels synchronously", [] { KvPoster::postEventAsync<KvEventAddTracks>(someFiles()); },
         [](auto& h) { h.setBehaviour(EventId::AddTracks, Behaviour::Fail); }, {EventId::AddTracks}},
        {"add side", [] { KvPoster::postEventAsync<KvEvent<EventId::AddSide>>(); }, nullptr, {EventId::AddSide}},
        {"remove sides", [] { KvPoster::postEventAsync<KvEventRemoveSides>(juce::Array<int>{1}); }, nullptr,
         {EventId::RemoveSides}},
        {"remove tracks",
         [] { KvPoster::postEventAsync<KvEventRemoveTracks>(KvSideTrackIndexArray{KvSideTrackIndex{0, 0}}); }, nullptr,
         {EventId::RemoveTracks}},
        {"move tracks",
         []
         {
             KvPoster::postEventAsync<KvEventMoveTracks>(KvSideTrackIndexArray{KvSideTrackIndex{0, 0}},
                                                         KvSideTrackIndex{1, 0});
         },
         nullptr, {EventId::MoveTracks}},
        {"load project with audio generates its groove",
         []
         {
             // The groove is not requested by the test. With audio in the loaded project, a
             // GenerateGroove event follows the load, so one post leads to two handler calls.
             KvPoster::postEventAsync<KvEventProjectProcessing<EventId::LoadProject>>(
                 juce::File("/p/a.groove"), KV::Threading::SynchronizationId::LoadProject);
         },
         [](auto& h) { h.setLoadedProjectHasAudio(true); }, {EventId::LoadProject, EventId::GenerateGroove}},
        {"failed load sets up a new project",
         []
         {
             // A failed load must not leave the application without a project, so a NewProject
             // event follows and is expected as the second call.
             KvPoster::postEventAsync<KvEventProjectProcessing<EventId::LoadProject>>(
                 juce::File("/p/b.groove"), KV::Threading::SynchronizationId::LoadProject);
         },
         [](auto& h) { h.setBehaviour(EventId::LoadProject, Behaviour::Fail); }, {EventId::LoadProject, EventId::NewProject}},
        {"save project",
         []
         {
             KvPoster::postEventAsync<KvEventProjectProcessing<EventId::SaveProject>>(
                 juce::File("/p/c.groove"), KV::Threading::SynchronizationId::SaveProject);
         },
         nullptr, {EventId::SaveProject}},
        {"generate groove",
         [] { KvPoster::postEventAsync<KvEventGenerateGroove>(KvEventGenerateGroove::SourceOfGenerateGroove::UserInitiated); },
         nullptr, {EventId::GenerateGroove}},
        {"clear groove", [] { KvPoster::postEventAsync<KvEvent<EventId::ClearGroove>>(); }, nullptr,
         {EventId::ClearGroove}},
    };

    // The double's list of calls keeps growing over the trips, and this is its length before the
    // current one. Six trips with one call each come before the load with audio, so that trip
    // compares the calls at index 6 and 7 and leaves 8 here.
    std::size_t seen = 0;
    for (const auto& trip : trips)
    {
        SCOPED_TRACE(trip.name);
        if (trip.prepare)
            trip.prepare(env.handler());
        trip.post();
        // Ends the whole test on failure, since the following trips would start from a machine
        // that is still busy.
        ASSERT_TRUE(env.waitUntilIdle());
        const auto events = env.handler().getCalledEvents();
        // Has to hold before the next line, where a start position beyond the end of the list
        // would be undefined behaviour.
        ASSERT_GE(events.size(), seen);
        EXPECT_EQ(std::vector<EventId>(events.begin() + static_cast<long>(seen), events.end()), trip.calls);
        seen = events.size();
        // Puts the double back to its default so that a prepared failure does not reach into the
        // next trip.
        for (const auto event : trip.calls)
            env.handler().setBehaviour(event, Behaviour::Succeed);
        env.handler().setLoadedProjectHasAudio(false);
    }
}

struct ThrowCase
{
    const char* name;
    // The event whose action throws, which need not be the one that is posted: the last case posts
    // GenerateGroove and throws in CancelGrooveProcessing.
    EventId event;
    Behaviour behaviour;
    std::function<void()> post;
};

// An action that throws without posting leaves nothing to end its processing state, so the machine
// itself must find its way back. The proof is that it becomes idle and that a request sent
// afterwards is still carried out.
TEST_F(StateMachineTest, AnActionThatThrowsLeavesTheMachineUsable)
{
    ASSERT_TRUE(env.initialise());
    const std::vector<ThrowCase> cases{
        {"after entry, ending event posted", EventId::AddTracks, Behaviour::ThrowAfterPosting,
         [] { KvPoster::postEventAsync<KvEventAddTracks>(someFiles()); }},
        {"after entry, nothing posted", EventId::AddTracks, Behaviour::ThrowWithoutPosting,
         [] { KvPoster::postEventAsync<KvEventAddTracks>(someFiles()); }},
        {"after exit, nothing posted", EventId::NewProject, Behaviour::ThrowWithoutPosting,
         [] { KvPoster::postEventAsync<KvEvent<EventId::NewProject>>(); }},
        {"load, nothing posted", EventId::LoadProject, Behaviour::ThrowWithoutPosting,
         []
         {
             KvPoster::postEventAsync<KvEventProjectProcessing<EventId::LoadProject>>(
                 juce::File("/p/a.groove"), KV::Threading::SynchronizationId::LoadProject);
         }},
        {"cancel of the groove, nothing posted", EventId::CancelGrooveProcessing, Behaviour::ThrowWithoutPosting,
         [] { KvPoster::postEventAsync<KvEventGenerateGroove>(KvEventGenerateGroove::SourceOfGenerateGroove::UserInitiated); }},
    };
    env.handler().setBehaviour(EventId::GenerateGroove, Behaviour::Succeed);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        env.handler().setBehaviour(c.event, c.behaviour);
        // The cancellation arises only when the groove generation fails, so this case needs a
        // second behaviour to reach the action that throws.
        if (c.event == EventId::CancelGrooveProcessing)
            env.handler().setBehaviour(EventId::GenerateGroove, Behaviour::Fail);
        // Created anew for each case, so the ids it holds belong to this case alone.
        KvRecordingTestingListener processed;
        env.machine().addTestingListener(&processed);

        c.post();
        // A request that arrives meanwhile is held back and must still be fed.
        const int later = KvPoster::postEventAsync<KvEvent<EventId::ClearGroove>>();
        ASSERT_TRUE(env.waitUntilIdle());
        EXPECT_FALSE(env.machine().hasPendingEvents(true));
        const auto ids = processed.sendIds();
        // Idle alone would not show that the later request was processed rather than lost, so its
        // send id is looked up among the processed ones.
        EXPECT_NE(std::find(ids.begin(), ids.end(), later), ids.end());
        EXPECT_EQ(env.handler().getCalledEvents().back(), EventId::ClearGroove);

        // The listener goes out of scope at the end of this round while the machine lives on, so
        // it must be removed first.
        env.machine().removeTestingListener(&processed);
        env.handler().setBehaviour(c.event, Behaviour::Succeed);
        // Undoes the additional failure of the cancellation case; for the other cases it changes
        // nothing.
        env.handler().setBehaviour(EventId::GenerateGroove, Behaviour::Succeed);
    }
}

// Separates two kinds of undefined event. An ending event that comes too late is logged, while
// another event without a transition, such as ExportProject, also raises an assertion.
TEST_F(StateMachineTest, UndefinedEventsAreReportedAndOnlyNonEndingOnesAssert)
{
    ASSERT_TRUE(env.initialise());
    log.clear();
    KV::Test::KvFailedCheckRecorder failed_checks;

    // A late ending event is a designed path: logged, no assertion (which could throw).
    const int late = KvPoster::postEventAsync<KvEvent<EventId::TracksProcessingDidFinish>>();
    ASSERT_TRUE(env.waitUntilIdle());
    EXPECT_TRUE(log.contains("Event <TracksProcessingDidFinish> not defined for state [DiscLayout]"));
    EXPECT_EQ(failed_checks.count("Event was not defined for state"), 0);
    // An undefined event still counts as processed. Otherwise someone waiting for its send id
    // would wait for good.
    EXPECT_EQ(env.machine().getLastProcessedEventSendId(), late);

    // Declared outside the block because the id is compared after the expectation of a failed
    // check has ended.
    int export_project = 0;
    {
        const KV::Test::KvExpectedFailedChecks expected("Event was not defined for state");
        export_project = KvPoster::postEventAsync<KvEvent<EventId::ExportProject>>();
        ASSERT_TRUE(env.waitUntilIdle());
    }
    EXPECT_TRUE(log.contains("Event <ExportProject> not defined for state [DiscLayout]"));
    // The search text includes the exclamation mark and the quotes because the recorder holds the
    // failed expression as written in the source.
    EXPECT_EQ(failed_checks.count("!\"Event was not defined for state\""), 1);
    EXPECT_EQ(env.machine().getLastProcessedEventSendId(), export_project);
    EXPECT_EQ(env.machine().getCurrentState(), StateId::DiscLayout);
    EXPECT_FALSE(env.machine().getAcceptInfo().accepted);
}

// The same undefined events as a source of exceptions: the failed assertion now throws while the
// machine is handling the event, and the machine must still go on to the next ones.
TEST_F(StateMachineTest, UndefinedEventsDoNotWedgeTheMachineWhenAssertionsThrow)
{
    ASSERT_TRUE(env.initialise());
    KV::Util::KvTemporaryAssertionModeChanger throwing(KV::Util::KvAssertionControl::AssertionMode::ThrowException);

    // Only the export is not defined; a late ending event is no fault.
    const KV::Test::KvExpectedFailedChecks expected("Event was not defined for state");
    // The event that throws is posted first, so that the other two have to get past it.
    KvPoster::postEventAsync<KvEvent<EventId::ExportProject>>();
    KvPoster::postEventAsync<KvEvent<EventId::GrooveProcessingDidFinish>>();
    KvPoster::postEventAsync<KvEventAddTracks>(someFiles());
    ASSERT_TRUE(env.waitUntilIdle());
    // AddTracks is the proof that the machine goes on; the two undefined events before it must not
    // reach the handler.
    EXPECT_EQ(env.handler().getCalledEvents(), (std::vector<EventId>{EventId::AddTracks}));
}

// Compares the printed table with the complete set of transitions, so a change to the table
// definition has to be repeated here.
TEST_F(StateMachineTest, TableDescriptionListsEveryEventAndEveryTransition)
{
    ASSERT_TRUE(env.initialise());
    const std::string description = env.machine().getStateTableDescription();

    std::istringstream stream(description);
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    // The checks below read up to index 24, which needs at least 25 lines.
    ASSERT_GE(lines.size(), 25u);
    EXPECT_EQ(lines[0], "State machine events:");
    // Names are padded to 45 columns: Invalid has 7 letters and gets 38 spaces. The values run
    // from -2 to 20, which makes 23 lines, at index 1 to 23, and puts the next heading at index
    // 24.
    EXPECT_EQ(lines[1], std::string("Invalid") + std::string(45 - 7, ' ') + " = -2");
    EXPECT_EQ(lines[23], std::string("NumElements") + std::string(45 - 11, ' ') + " = 20");
    EXPECT_EQ(lines[24], "State table configuration:");

    // Transitions are grouped by source and target, and within a group the events keep the order
    // of the table definition.
    const std::vector<std::pair<std::string, std::string>> keys{
        {"[DiscLayout] --> [DiscLayout]", "    <SwitchCurrentSide>\n    <SwitchCurrentTrackListSelection>\n"},
        {"[DiscLayout] --> [TracksProcessing]",
         "    <AddTracks>\n    <AddSide>\n    <RemoveSides>\n    <RemoveTracks>\n    <MoveTracks>\n"},
        {"[TracksProcessing] --> [DiscLayout]", "    <TracksProcessingDidFinish>\n    <TracksProcessingDidCancel>\n"},
        {"[DiscLayout] --> [ProjectProcessing]", "    <NewProject>\n    <LoadProject>\n    <SaveProject>\n"},
        {"[ProjectProcessing] --> [DiscLayout]", "    <ProjectProcessingDidFinish>\n    <ProjectProcessingDidCancel>\n"},
        {"[DiscLayout] --> [GrooveProcessing]", "    <GenerateGroove>\n    <ClearGroove>\n"},
        {"[GrooveProcessing] --> [GrooveProcessing]", "    <CancelGrooveProcessing>\n"},
        {"[GrooveProcessing] --> [DiscLayout]", "    <GrooveProcessingDidFinish>\n    <GrooveProcessingDidCancel>\n"},
    };
    // The added line break stands for the blank line that closes a group, so an additional event
    // at the end of a group is noticed as well.
    for (const auto& [key, body] : keys)
        EXPECT_NE(description.find(key + "\n" + body + "\n"), std::string::npos) << key;
    // A key has two opening brackets, so the eight groups give 16. A ninth group, which the loop
    // above would not notice, changes this count.
    EXPECT_EQ(std::count(description.begin(), description.end(), '['), 2 * 8);
}

// Follows the helper that keeps the last state and event for its owner and passes them on through
// optional callbacks.
TEST_F(StateMachineTest, StateMachineInfoFollowsStateAndEvent)
{
    ASSERT_TRUE(env.initialise());
    KvStateMachineInfo info;
    // Both values are still Invalid although the machine has already been initialised: they are
    // filled by notifications that arrive after the object was created.
    EXPECT_EQ(info.getCurrentState(), StateId::Invalid);
    EXPECT_EQ(info.getCurrentEvent(), EventId::Invalid);
    EXPECT_EQ(info.getStateMachine(), &env.machine());

    std::vector<std::pair<StateId, EventId>> exits;
    std::vector<std::pair<StateId, EventId>> entries;
    info.setStateExitCallback([&](StateId s, EventId e) { exits.emplace_back(s, e); });
    info.setStateEntryCallback([&](StateId s, EventId e) { entries.emplace_back(s, e); });
    // Keeps the machine in GrooveProcessing; otherwise the ending event could overwrite the state
    // and event before they are checked.
    env.handler().setBehaviour(EventId::GenerateGroove, Behaviour::Hold);

    KvPoster::postEventAsync<KvEventGenerateGroove>(KvEventGenerateGroove::SourceOfGenerateGroove::UserInitiated);
    // The exit is told before the entry, so once an entry has been recorded the exit can be
    // checked too.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !entries.empty(); }));
    EXPECT_EQ(exits, (std::vector<std::pair<StateId, EventId>>{{StateId::DiscLayout, EventId::GenerateGroove}}));
    EXPECT_EQ(info.getCurrentState(), StateId::GrooveProcessing);
    EXPECT_EQ(info.getCurrentEvent(), EventId::GenerateGroove);

    // Without callbacks only the recorded values change.
    info.setStateExitCallback(nullptr);
    // The callbacks refer to the local vectors, which are destroyed before the info object. Once
    // cleared, they cannot reach the vectors at the end of the test.
    info.setStateEntryCallback(nullptr);
    KvPoster::postEventAsync<KvEvent<EventId::GrooveProcessingDidFinish>>();
    ASSERT_TRUE(env.waitUntilIdle());
    EXPECT_EQ(info.getCurrentState(), StateId::DiscLayout);
    EXPECT_EQ(info.getCurrentEvent(), EventId::GrooveProcessingDidFinish);
    // Still the one entry from before: the return to DiscLayout updated the values but reached no
    // callback.
    EXPECT_EQ(entries.size(), 1u);
}

// After the shutdown message an event is still received but no longer queued for a pool job, so
// its action does not run and it stays pending.
TEST_F(StateMachineTest, AfterTheShutdownMessageEventsAreDroppedAndStayPending)
{
    ASSERT_TRUE(env.initialise());
    log.clear();
    KV::Threading::KvMessageApplicationIsShuttingDown shutting_down;
    // Sent synchronously for two reasons: the message is a local object, and the shutdown has to
    // be known before the next event is posted.
    KV::Messaging::KvMessageHandler::postMessageSync(&shutting_down);

    KvPoster::postEventAsync<KvEvent<EventId::ClearGroove>>();
    // Waits for the log line because the machine does not become idle again: the dropped event
    // stays pending, as checked below.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return log.contains("Thread: Program is shutting down, so message is not queued and thus dismissed."); }));
    EXPECT_TRUE(log.contains("Thread: Received thread pool message for queueing: ClearGroove"));
    EXPECT_TRUE(env.machine().hasPendingEvents(true));
    EXPECT_TRUE(env.handler().getCalledEvents().empty());
}

// The end-of-notifications message wakes the barrier: with an hour between
// its other looks, the initial entry and a transition still end at once.
TEST(StateMachineBarrier, PassesAsSoonAsTheEndOfNotificationsIsHandled)
{
    using namespace std::chrono_literals;
    // A static setting, not one of a single machine, so it is made before the environment is built
    // and applies from the initial entry on.
    KvStateMachine::setNotificationBarrierPollStep(1h);
    // Declared before the environment and therefore run after it is gone. It puts the step back to
    // 50 milliseconds even if an assertion leaves the test early, so later tests do not inherit
    // the hour.
    const auto restore = Orlisk::Lib::Util::finally([] { KvStateMachine::setNotificationBarrierPollStep(50ms); });
    KvStateMachineTestEnvironment env;
    KvRecordingListener listener;

    // The result is kept instead of asserted, because an assertion would return at once and tear
    // the environment down while a barrier may still be waiting.
    const bool initialised = env.initialise();
    KvPoster::postEventAsync<KvEventAddTracks>(someFiles());
    // A barrier still waiting sleeps for an hour: tearing down would hang.
    KV::Test::exitUnless(initialised && env.waitUntilIdle(30s), "A notification barrier");

    using N = KvRecordingListener::Notification;
    const auto told = listener.notifications();
    // Guards the indexes used below. The initial entry gives one notification, and AddTracks and
    // its ending event give an exit and an entry each, so five are expected in a full run.
    ASSERT_GE(told.size(), 4u);
    EXPECT_EQ(told.front(), (N{true, StateId::DiscLayout, EventId::SetInitalState, true}));
    EXPECT_EQ(told[1], (N{false, StateId::DiscLayout, EventId::AddTracks, true}));
    EXPECT_EQ(told[2], (N{true, StateId::TracksProcessing, EventId::AddTracks, true}));
    EXPECT_TRUE(told.back().entry);
    EXPECT_EQ(told.back().state, StateId::DiscLayout);
    EXPECT_EQ(env.machine().getCurrentState(), StateId::DiscLayout);
}
} // namespace
