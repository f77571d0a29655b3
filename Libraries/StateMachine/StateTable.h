#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "StateMachine/EventActionInvocationPolicy.h"
#include "StateMachine/GuardObject.h"
#include "StateMachine/StateEvent.h"
#include "StateMachine/Transition.h"
#include "Utilities/EnumFlags.h"
#include "Utilities/FinalAction.h"

namespace Orlisk::Lib::StateMachine
{
// What processEvent found for one event; handed to the client's report hook.
template <class StateId, class EventId>
struct StateProcessingRecord
{
    StateId from;
    StateId target;
    StateEventPtr<EventId> event;
    bool has_guards = false;
    bool exists = false;
    bool accepted = false;
};

// A table-driven state machine: one transition per (state, event), entry and
// exit callbacks per state, and the accepted guard's action run at the point
// its invocation policy names. One thread at a time must call it.
//
// Client supplies the application's side, all static:
//   using StateId = ...; using EventId = ...;            (enumerations)
//   StateId getInvalidStateId();
//   std::string getStateName(StateId); std::string getEventName(EventId);
//   StateEventPtr<EventId> makeNoEvent();                (an event of id -1)
//   void reportProcessingRecord(const StateProcessingRecord<StateId, EventId>&);
//   void reportStateNotRegistered(StateId);
//   void reportStateChanged(StateId old_state, StateId new_state);
//   void reportActionInvocation(const StateEventPtr<EventId>&);
//   void reportTransitionFinished(const StateEventPtr<EventId>&);
template <class Owner, int NumStates, int NumEvents, class Client>
class StateTable
{
public:
    using StateId = typename Client::StateId;
    using EventId = typename Client::EventId;
    using EventPtr = StateEventPtr<EventId>;
    using Callback = std::function<void(StateId, EventPtr)>;
    using MemberCallback = void (Owner::*)(StateId, EventPtr);
    using GuardType = Guard<StateId, EventId>;
    using TransitionType = Transition<StateId, EventId>;
    using Record = StateProcessingRecord<StateId, EventId>;

    template <class Event>
    struct NoGuard
    {
        bool operator()(std::shared_ptr<Event>) const { return true; }
    };
    template <class Event>
    struct NoAction
    {
        void operator()(std::shared_ptr<Event>) const {}
    };

    explicit StateTable(Owner* owner) : m_owner(owner), m_current_state(Client::getInvalidStateId())
    {
        m_transitions.reserve(static_cast<std::size_t>(NumStates * NumEvents));
        for (int i = 0; i < NumStates * NumEvents; ++i)
            m_transitions.push_back(std::make_unique<TransitionType>(Client::getInvalidStateId()));
        m_transition_texts.max_load_factor(1.0f);
    }

    virtual ~StateTable() = default;
    StateTable(const StateTable&) = delete;
    StateTable& operator=(const StateTable&) = delete;

    void registerState(StateId state, Callback entry, Callback exit, Callback third = {})
    {
        if (!isStateInRange(state))
            return;
        auto& callbacks = m_callbacks[static_cast<std::size_t>(state)];
        callbacks.entry = std::move(entry);
        callbacks.exit = std::move(exit);
        callbacks.third = std::move(third);
    }

    // Entry and exit as member functions of the owner.
    void registerState(StateId state, MemberCallback entry, MemberCallback exit)
    {
        registerState(state, bind(entry), bind(exit));
    }

    // Adds a guard of policy AfterExit for events of type Event; the caller
    // may change its policy afterwards. Returns the new guard (owned by the table).
    template <class Event>
    GuardType* addTransition(StateId from, StateId to, std::function<bool(std::shared_ptr<Event>)> guard,
                             std::function<void(std::shared_ptr<Event>)> action)
    {
        for (const StateId state : {from, to})
            if (!isRegistered(state))
                Client::reportStateNotRegistered(state);

        auto* transition = transitionAt(from, Event::event_id);
        if (transition == nullptr)
            return nullptr;
        auto* created = new GuardObject<StateId, Event, EventActionInvocationPolicy::AfterExit>(
            to, std::move(guard), std::move(action));
        transition->addGuard(created);

        // Appended: g++ 12 takes "text" + std::string for an overflowing copy
        // (a false -Wstringop-overflow in Release builds).
        std::string key("[");
        key.append(Client::getStateName(from)).append("] --> [").append(Client::getStateName(to)).append("]");
        m_transition_texts[key].push_back(std::string("    <").append(Client::getEventName(Event::event_id)).append(">\n"));
        return created;
    }

    template <class Event>
    GuardType* addTransition(StateId from, StateId to)
    {
        return addTransition<Event>(from, to, NoGuard<Event>{}, NoAction<Event>{});
    }

    void setInitialState(StateId state)
    {
        const StateId previous = m_current_state;
        m_current_state = state;
        Client::reportStateChanged(previous, state);
        if (!isStateInRange(state))
            return;
        const Callback entry = m_callbacks[static_cast<std::size_t>(state)].entry;
        if (entry)
            entry(state, Client::makeNoEvent());
    }

    // Runs the transition for the event in the current state. False (and
    // nothing changes) when there is no such transition, when no guard
    // accepts, or when the state or event lies outside the table.
    bool processEvent(EventPtr event)
    {
        const EventId id = event->getEventId();
        const StateId from = m_current_state;
        TransitionType* transition = transitionAt(from, id);

        Record record{from, Client::getInvalidStateId(), event, false, false, false};
        if (transition == nullptr || !transition->exists())
        {
            record.has_guards = transition != nullptr && transition->hasGuards();
            Client::reportProcessingRecord(record);
            return false;
        }
        record.has_guards = transition->hasGuards();
        record.exists = true;
        if (!transition->selectGuard(event))
        {
            Client::reportProcessingRecord(record);
            return false;
        }
        // Dropped on every path, also when a callback or the action throws,
        // so the selection cannot linger into the next event.
        const auto clear_selection = Util::finally([transition] { transition->clearSelection(); });

        const StateId to = transition->getTargetState();
        record.target = to;
        record.accepted = true;
        Client::reportProcessingRecord(record);
        const int policy = transition->getAcceptInfo();

        auto runActionIf = [&](int bit) {
            if (!Util::isSet(policy, bit))
                return;
            Client::reportActionInvocation(event);
            transition->invokeSelectedAction(event);
        };

        runActionIf(EventActionInvocationPolicy::BeforeExit);
        if (isStateInRange(from))
        {
            const Callback exit = m_callbacks[static_cast<std::size_t>(from)].exit;
            if (exit)
                exit(from, event);
        }
        runActionIf(EventActionInvocationPolicy::AfterExit);

        m_current_state = to;
        Client::reportStateChanged(from, to);

        const Callbacks target_callbacks = isStateInRange(to) ? m_callbacks[static_cast<std::size_t>(to)] : Callbacks{};
        runActionIf(EventActionInvocationPolicy::BeforeEntry);
        if (target_callbacks.entry)
            target_callbacks.entry(to, event);
        runActionIf(EventActionInvocationPolicy::AfterEntry);

        Client::reportTransitionFinished(event);
        return true;
    }

    StateId getCurrentState() const { return m_current_state; }

    const std::unordered_map<std::string, std::vector<std::string>>& getTransitionTexts() const
    {
        return m_transition_texts;
    }

    TransitionType* getTransition(StateId state, EventId event) { return transitionAt(state, event); }

private:
    struct Callbacks
    {
        Callback entry;
        Callback exit;
        Callback third;
    };

    static bool isStateInRange(StateId state)
    {
        const auto s = static_cast<long long>(state);
        return s >= 0 && s < NumStates;
    }

    bool isRegistered(StateId state) const
    {
        if (!isStateInRange(state))
            return false;
        const auto& callbacks = m_callbacks[static_cast<std::size_t>(state)];
        return static_cast<bool>(callbacks.entry) || static_cast<bool>(callbacks.exit);
    }

    // The cell of (state, event), or null for ids outside the table.
    TransitionType* transitionAt(StateId state, EventId event)
    {
        const auto s = static_cast<long long>(state);
        const auto e = static_cast<long long>(event);
        if (s < 0 || s >= NumStates || e < 0 || e >= NumEvents)
            return nullptr;
        return m_transitions[static_cast<std::size_t>(s * NumEvents + e)].get();
    }

    Callback bind(MemberCallback member)
    {
        if (member == nullptr)
            return {};
        return [owner = m_owner, member](StateId state, EventPtr event) { (owner->*member)(state, event); };
    }

    Owner* m_owner;
    StateId m_current_state;
    std::array<Callbacks, NumStates> m_callbacks{};
    std::vector<std::unique_ptr<TransitionType>> m_transitions;
    std::unordered_map<std::string, std::vector<std::string>> m_transition_texts;
};
} // namespace Orlisk::Lib::StateMachine
