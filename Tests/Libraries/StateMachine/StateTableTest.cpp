/*
 * Exercises the state table with a small machine of three states and three events. Client hooks,
 * state callbacks and actions append to one global call list, so a test can compare the exact
 * order in which the table ran them. A typical test registers states, adds transitions, sets the
 * initial state, clears the list and then processes events. Processing records are collected
 * separately and show why an event was accepted or refused.
 */
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "StateMachine/StateEventObject.h"
#include "StateMachine/StateTable.h"
#include "Utilities/KvEnumNames.h"

using namespace Orlisk::Lib::StateMachine;

namespace
{
// The table is built with sizes 3 and 3, so the ids 0 to 2 have cells. The negative ids and the
// event Beyond, with id 3, exist to test what lies just outside.
#define TEST_STATE_LIST(X) X(Invalid, -1) X(Idle, 0) X(Busy, 1) X(Done, 2)
KV_ENUM_CLASS(TestState, int, TEST_STATE_LIST)
#undef TEST_STATE_LIST
#define TEST_EVENT_LIST(X) X(Unknown, -2) X(NoEvent, -1) X(Start, 0) X(Finish, 1) X(Reset, 2) X(Beyond, 3)
KV_ENUM_CLASS(TestEvent, int, TEST_EVENT_LIST)
#undef TEST_EVENT_LIST

using EventPtr = StateEventPtr<TestEvent>;

struct StartEvent : StateEventObject<TestEvent::Start>
{
    // Lets a guard accept one event and refuse another of the same type; a default event carries
    // 0.
    int payload = 0;
};
struct FinishEvent : StateEventObject<TestEvent::Finish>
{
};
struct ResetEvent : StateEventObject<TestEvent::Reset>
{
};
struct BeyondEvent : StateEventObject<TestEvent::Beyond>
{
};
struct UnknownEvent : StateEventObject<TestEvent::Unknown>
{
};
struct NoEventEvent : StateEventObject<TestEvent::NoEvent>
{
};

// Shared by the client's static hooks, the machine and the actions, which makes their relative
// order visible. It has no lock, so it is only for code that runs on the test's thread.
std::vector<std::string> g_calls;

// Supplies the table with its id types, names and reporting hooks. The hooks are static, so what
// they record has to live in globals and is cleared by the fixture.
struct TestClient
{
    using StateId = TestState;
    using EventId = TestEvent;
    using Record = StateProcessingRecord<StateId, EventId>;

    static StateId getInvalidStateId() { return TestState::Invalid; }
    static std::string getStateName(StateId s) { return std::string(KV::Enum::name(s)); }
    static std::string getEventName(EventId e) { return std::string(KV::Enum::name(e)); }
    // The table needs an event to pass to the entry callback when no real event caused the change,
    // as with the initial state.
    static EventPtr makeNoEvent() { return std::make_shared<NoEventEvent>(); }
    static void reportProcessingRecord(const Record& r)
    {
        records.push_back(r);
    }
    // Goes into the call list, so a machine that registers all its states leaves no such entry.
    static void reportStateNotRegistered(StateId s) { g_calls.push_back("not registered " + getStateName(s)); }
    static void reportStateChanged(StateId from, StateId to)
    {
        g_calls.push_back("changed " + getStateName(from) + "->" + getStateName(to));
    }
    // Marks an invocation point of the action; it can appear in the list without an action having
    // run.
    static void reportActionInvocation(const EventPtr&) { g_calls.push_back("hook"); }
    static void reportTransitionFinished(const EventPtr&) { g_calls.push_back("finished"); }

    static inline std::vector<Record> records;
};

// Declared ahead so that the table type can name the machine, which in turn holds a table by
// value.
class Machine;
using Table = StateTable<Machine, 3, 3, TestClient>;

class Machine
{
public:
    // The table gets the machine's address for calling the member functions registered below, so a
    // Machine must not be copied or moved to another place.
    Machine() : table(this)
    {
        table.registerState(TestState::Idle, &Machine::entry, &Machine::exit);
        table.registerState(TestState::Busy, &Machine::entry, &Machine::exit);
        table.registerState(TestState::Done, &Machine::entry, &Machine::exit);
    }

    void entry(TestState s, EventPtr e)
    {
        g_calls.push_back("entry " + TestClient::getStateName(s) + " by " + TestClient::getEventName(e->getEventId()));
    }
    void exit(TestState s, EventPtr) { g_calls.push_back("exit " + TestClient::getStateName(s)); }

    Table table;
};

class StateTableTest : public ::testing::Test
{
protected:
    // Both lists are global and would otherwise still hold the previous test's entries.
    void SetUp() override
    {
        g_calls.clear();
        TestClient::records.clear();
    }

    // Builds an action that only leaves its name in the call list; the name is captured by value,
    // so the argument may be a temporary.
    std::function<void(std::shared_ptr<StartEvent>)> action(const std::string& name)
    {
        return [name](std::shared_ptr<StartEvent>) { g_calls.push_back(name); };
    }
};

TEST_F(StateTableTest, InitialStateRunsEntryWithTheNoEventAndNoExit)
{
    Machine m;
    EXPECT_EQ(m.table.getCurrentState(), TestState::Invalid);
    m.table.setInitialState(TestState::Idle);
    EXPECT_EQ(m.table.getCurrentState(), TestState::Idle);
    // The change is reported before the entry callback runs, and no exit appears because there was
    // no state to leave.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"changed Invalid->Idle", "entry Idle by NoEvent"}));
}

struct PolicyCase
{
    // A set of bits, each naming a point: 1 before the exit, 2 after the exit, 4 after the state
    // change, 8 after the entry.
    int policy;
    std::vector<std::string> calls;
};

TEST_F(StateTableTest, ActionRunsAtTheFirstPointItsPolicyNames)
{
    // In the lists, exit, change and entry keep their order; only the place of hook and action
    // moves with the policy.
    const PolicyCase cases[] = {
        {1, {"hook", "action", "exit Idle", "changed Idle->Busy", "entry Busy by Start", "finished"}},
        {2, {"exit Idle", "hook", "action", "changed Idle->Busy", "entry Busy by Start", "finished"}},
        {4, {"exit Idle", "changed Idle->Busy", "hook", "action", "entry Busy by Start", "finished"}},
        {8, {"exit Idle", "changed Idle->Busy", "entry Busy by Start", "hook", "action", "finished"}},
        // Two bits: the action runs once, the hook is still called at the second point.
        {1 | 8, {"hook", "action", "exit Idle", "changed Idle->Busy", "entry Busy by Start", "hook", "finished"}},
        // No bit: the state changes, no action runs.
        {0, {"exit Idle", "changed Idle->Busy", "entry Busy by Start", "finished"}},
    };
    for (const auto& c : cases)
    {
        Machine m;
        auto* guard = m.table.addTransition<StartEvent>(TestState::Idle, TestState::Busy,
                                                        [](std::shared_ptr<StartEvent>) { return true; },
                                                        action("action"));
        EXPECT_EQ(guard->getAcceptInfo(), 2); // every guard starts with policy 2
        // Replaces the starting value before the first event, so the case's own policy decides.
        guard->setAcceptInfo(c.policy);
        m.table.setInitialState(TestState::Idle);
        // Drops the entries made by setInitialState, so the comparison covers this one event.
        g_calls.clear();
        EXPECT_TRUE(m.table.processEvent(std::make_shared<StartEvent>()));
        EXPECT_EQ(g_calls, c.calls) << "policy " << c.policy;
        EXPECT_EQ(m.table.getCurrentState(), TestState::Busy);
    }
}

TEST_F(StateTableTest, GuardWhoseActionNeverRanDoesNotAcceptTheNextEvent)
{
    Machine m;
    // Accepts payload 1 only. The first event passes and moves to Busy, Reset leads back to Idle,
    // and the last event with payload 0 must be judged afresh.
    auto* guard = m.table.addTransition<StartEvent>(TestState::Idle, TestState::Busy,
                                                    [](std::shared_ptr<StartEvent> e) { return e->payload == 1; },
                                                    action("action"));
    guard->setAcceptInfo(0); // no invocation point: the action never runs
    m.table.addTransition<ResetEvent>(TestState::Busy, TestState::Idle);
    m.table.setInitialState(TestState::Idle);

    auto accepted = std::make_shared<StartEvent>();
    accepted->payload = 1;
    EXPECT_TRUE(m.table.processEvent(accepted));
    EXPECT_TRUE(m.table.processEvent(std::make_shared<ResetEvent>()));
    // The guard refuses this one; a selection left from the first event must not count.
    EXPECT_FALSE(m.table.processEvent(std::make_shared<StartEvent>()));
    EXPECT_EQ(m.table.getCurrentState(), TestState::Idle);
}

TEST_F(StateTableTest, SelectionIsDroppedWhenAStateCallbackThrows)
{
    class Bare
    {
    };
    // No owner object is needed here, because the callbacks are lambdas and not member functions.
    StateTable<Bare, 3, 3, TestClient> table(nullptr);
    // Captured by reference, so the test can let the first exit fail and later ones succeed.
    bool exit_throws = true;
    table.registerState(TestState::Idle, [](TestState, EventPtr) {},
                        [&exit_throws](TestState, EventPtr)
                        {
                            if (exit_throws)
                                throw std::runtime_error("exit failed");
                        });
    table.registerState(TestState::Busy, [](TestState, EventPtr) {}, [](TestState, EventPtr) {});
    // Policy 2: the action would run after the exit, which throws first.
    table.addTransition<StartEvent>(TestState::Idle, TestState::Busy,
                                    [](std::shared_ptr<StartEvent> e) { return e->payload == 1; }, action("action"));
    table.setInitialState(TestState::Idle);

    auto accepted = std::make_shared<StartEvent>();
    accepted->payload = 1;
    // The table passes the callback's exception on to the caller of processEvent.
    EXPECT_THROW(table.processEvent(accepted), std::runtime_error);
    exit_throws = false;
    g_calls.clear();
    // Refused by the guard: the selection the failed event left must not run its action.
    EXPECT_FALSE(table.processEvent(std::make_shared<StartEvent>()));
    EXPECT_TRUE(g_calls.empty());
    // The exit comes before the state change, so the failed event left the machine in Idle and the
    // refused one did not move it either.
    EXPECT_EQ(table.getCurrentState(), TestState::Idle);
}

TEST_F(StateTableTest, FirstAcceptingGuardOfTheChainWins)
{
    // Both transitions share the cell for Idle and Start, so their guards form one chain that is
    // asked in turn.
    Machine m;
    m.table.addTransition<StartEvent>(TestState::Idle, TestState::Done,
                                      [](std::shared_ptr<StartEvent> e) { return e->payload == 1; }, action("to Done"));
    m.table.addTransition<StartEvent>(TestState::Idle, TestState::Busy,
                                      [](std::shared_ptr<StartEvent> e) { return e->payload == 2; }, action("to Busy"));
    m.table.setInitialState(TestState::Idle);

    auto refused = std::make_shared<StartEvent>();
    // Neither guard takes 3, so the whole chain refuses.
    refused->payload = 3;
    g_calls.clear();
    EXPECT_FALSE(m.table.processEvent(refused));
    EXPECT_TRUE(g_calls.empty());
    // A refused event is recorded too, while setting the initial state adds no record. The flags
    // tell a refusal by guards from a missing transition.
    ASSERT_EQ(TestClient::records.size(), 1u);
    EXPECT_TRUE(TestClient::records[0].exists);
    EXPECT_TRUE(TestClient::records[0].has_guards);
    EXPECT_FALSE(TestClient::records[0].accepted);

    auto second = std::make_shared<StartEvent>();
    second->payload = 2;
    EXPECT_TRUE(m.table.processEvent(second));
    EXPECT_EQ(m.table.getCurrentState(), TestState::Busy);
    // With payload 2 the first guard refuses and the second accepts; only the accepting guard's
    // action may run.
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "to Busy"), g_calls.end());
    EXPECT_EQ(std::find(g_calls.begin(), g_calls.end(), "to Done"), g_calls.end());
    ASSERT_EQ(TestClient::records.size(), 2u);
    EXPECT_TRUE(TestClient::records[1].accepted);
    EXPECT_EQ(TestClient::records[1].target, TestState::Busy);
    EXPECT_EQ(TestClient::records[1].from, TestState::Idle);
}

TEST_F(StateTableTest, GuardWithoutFunctionNeverAcceptsAndPlainTransitionAlwaysDoes)
{
    Machine m;
    // A null guard function counts as a refusal, not as a missing condition. A transition without
    // any condition is added with the overload that takes only the states, as on the next line.
    m.table.addTransition<StartEvent>(TestState::Idle, TestState::Busy, nullptr, action("never"));
    m.table.addTransition<FinishEvent>(TestState::Idle, TestState::Done);
    m.table.setInitialState(TestState::Idle);
    EXPECT_FALSE(m.table.processEvent(std::make_shared<StartEvent>()));
    EXPECT_EQ(m.table.getCurrentState(), TestState::Idle);
    EXPECT_TRUE(m.table.processEvent(std::make_shared<FinishEvent>()));
    EXPECT_EQ(m.table.getCurrentState(), TestState::Done);
}

TEST_F(StateTableTest, SelfTransitionRunsExitAndEntry)
{
    Machine m;
    m.table.addTransition<ResetEvent>(TestState::Idle, TestState::Idle);
    m.table.setInitialState(TestState::Idle);
    g_calls.clear();
    EXPECT_TRUE(m.table.processEvent(std::make_shared<ResetEvent>()));
    // Source and target being equal is no shortcut: the state is left and entered again. The hook
    // sits after the exit although this transition has no action.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"exit Idle", "hook", "changed Idle->Idle", "entry Idle by Reset",
                                                 "finished"}));
}

TEST_F(StateTableTest, EventWithoutTransitionChangesNothing)
{
    Machine m;
    m.table.addTransition<StartEvent>(TestState::Idle, TestState::Busy);
    // Start is known only in Idle, so from Busy it meets an empty cell.
    m.table.setInitialState(TestState::Busy);
    g_calls.clear();
    EXPECT_FALSE(m.table.processEvent(std::make_shared<StartEvent>()));
    EXPECT_TRUE(g_calls.empty());
    ASSERT_EQ(TestClient::records.size(), 1u);
    // Tells this case from a refusal by guards, where exists is true and accepted is false.
    EXPECT_FALSE(TestClient::records[0].exists);
    EXPECT_EQ(m.table.getCurrentState(), TestState::Busy);
}

TEST_F(StateTableTest, EventIdsAndStatesOutsideTheTableAreRefused)
{
    Machine m;
    m.table.addTransition<StartEvent>(TestState::Idle, TestState::Busy);

    // Before the initial state the current state is -1: no cell.
    EXPECT_FALSE(m.table.processEvent(std::make_shared<StartEvent>()));
    EXPECT_EQ(m.table.getCurrentState(), TestState::Invalid);

    m.table.setInitialState(TestState::Idle);
    g_calls.clear();
    // The ids are -2, -1 and 3, so both sides of the valid range 0 to 2 are tried.
    const EventPtr outside[] = {std::make_shared<UnknownEvent>(), std::make_shared<NoEventEvent>(),
                                std::make_shared<BeyondEvent>()};
    for (const auto& event : outside)
    {
        EXPECT_FALSE(m.table.processEvent(event)) << KV::Enum::name(event->getEventId());
        EXPECT_EQ(m.table.getCurrentState(), TestState::Idle);
    }
    EXPECT_TRUE(g_calls.empty());
    // Adding is refused in the same way: an id without a cell yields a null pointer in place of a
    // guard.
    EXPECT_EQ(m.table.addTransition<BeyondEvent>(TestState::Idle, TestState::Busy), nullptr);
}

TEST_F(StateTableTest, UnregisteredStatesAreReportedButTheTransitionIsAdded)
{
    class Bare
    {
    };
    StateTable<Bare, 3, 3, TestClient> table(nullptr);
    // Idle has an empty exit function, and leaving it below must still work.
    table.registerState(TestState::Idle, [](TestState, EventPtr) {}, {});
    table.addTransition<StartEvent>(TestState::Idle, TestState::Done);
    // Only Done is reported, since Idle was registered. The report does not stop the transition,
    // and Done can be entered without callbacks.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"not registered Done"}));
    table.setInitialState(TestState::Idle);
    EXPECT_TRUE(table.processEvent(std::make_shared<StartEvent>()));
    EXPECT_EQ(table.getCurrentState(), TestState::Done);
}

TEST_F(StateTableTest, DescriptionListsEventsPerStatePair)
{
    Machine m;
    m.table.addTransition<StartEvent>(TestState::Idle, TestState::Busy);
    m.table.addTransition<ResetEvent>(TestState::Idle, TestState::Busy);
    const auto& texts = m.table.getTransitionTexts();
    ASSERT_EQ(texts.count("[Idle] --> [Busy]"), 1u);
    // Two events between the same states share one key, and their texts stand in the order in
    // which they were added.
    EXPECT_EQ(texts.at("[Idle] --> [Busy]"), (std::vector<std::string>{"    <Start>\n", "    <Reset>\n"}));
}

TEST_F(StateTableTest, ModeOneRunsTheActionOnItsOwnThread)
{
    Machine m;
    // Carries the id of the thread that ran the action back to the test, and doubles as the signal
    // that it ran.
    std::promise<std::thread::id> ran_on;
    auto* guard = m.table.addTransition<StartEvent>(
        TestState::Idle, TestState::Busy, [](std::shared_ptr<StartEvent>) { return true; },
        [&ran_on](std::shared_ptr<StartEvent>) { ran_on.set_value(std::this_thread::get_id()); });
    guard->setInvocationMode(1);
    m.table.setInitialState(TestState::Idle);
    EXPECT_TRUE(m.table.processEvent(std::make_shared<StartEvent>()));
    auto future = ran_on.get_future();
    // processEvent may return before the action has run, so the test waits for it, with a limit in
    // case it never does.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(future.get(), std::this_thread::get_id());
}
} // namespace
