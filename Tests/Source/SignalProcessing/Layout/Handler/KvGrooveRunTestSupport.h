/*
 * Lets a test script a groove run and read back what happened in it. The scripted steps look up a
 * behaviour set beforehand, record their start, wait or throw as told, and record how they went,
 * while two recorders collect the reported ends and the progress window's cancel settings. Each
 * recorder guards its lists with its own mutex and hands out copies, so a test can look while pool
 * threads still write. Scripts, memory figures and the budget are read at the moment a step or
 * query comes, so set them before the run needs them. The environment at the end ties the
 * surrounding services to one lifetime.
 */
#pragma once

#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Messaging/KvMessagePayloadProgressWindowSettings.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "SignalProcessing/Layout/Handler/KvGrooveProcessingHandler.h"
#include "SignalProcessing/Layout/Handler/KvIGrooveProcessingSteps.h"
#include "Source/Components/TextTranslationHandler/KvScopedTranslationService.h"
#include "Source/Infrastructure/ThreadPool/KvThreadPoolTestEnvironment.h"
#include "Utilities/KvEnumNames.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace KV::Test
{
using ProjectStateFlags = KV::ProjectHandling::ProjectStateFlags;
using FinishState = KV::SignalProcessing::KvGrooveProcessingHandler::FinishState;

// Project state flags held in a word, registered for its lifetime.
class KvProjectStateTestDouble : public KV::ProjectHandling::KvIProjectState
{
public:
    // The destructor removes the registration by interface type, without naming this object, so
    // two doubles must not overlap in lifetime.
    KvProjectStateTestDouble() { InterfaceManager().setInterface<KV::ProjectHandling::KvIProjectState>(this); }
    ~KvProjectStateTestDouble() override { InterfaceManager().removeInterface<KV::ProjectHandling::KvIProjectState>(); }

    // Clearing does not give zero: it goes back to the two flags the word starts with.
    void clearFlags() override { m_flags = ProjectStateFlags::IsTemporary | ProjectStateFlags::IsSaved; }
    // A mask of several flags needs all of them set; an empty mask is true for any word.
    bool hasFlags(ProjectStateFlags mask) const override { return (m_flags.load() & mask) == mask; }
    void addFlag(ProjectStateFlags flag) override { m_flags |= flag; }
    // The complement is taken on the 32-bit value, so the other bits stay as they are.
    void removeFlag(ProjectStateFlags flag) override { m_flags &= ~static_cast<std::uint32_t>(flag); }
    // Replaces the whole word, including the two starting flags, unlike addFlag, which keeps what
    // is there.
    void setWord(std::uint32_t word) { m_flags = word; }
    void setAnalysisParameter(KV::Data::KvAnalysisParameter) override {}
    KV::Data::KvAnalysisParameter getAnalysisParameter() const override { return KV::Data::KvAnalysisParameter::Velocity; }

private:
    std::atomic<std::uint32_t> m_flags{ProjectStateFlags::IsTemporary | ProjectStateFlags::IsSaved};
};

// Steps of a run that record what ran, on which side and thread, and whether
// the project-data write lock was in force; each side's behaviour and memory
// are scripted.
class KvScriptedGrooveSteps : public KV::SignalProcessing::KvIGrooveProcessingSteps
{
public:
    // Layout, Analysis and Preview are steps; the others events only: a
    // side's end (the handler asks what it holds), a side leaving memory, a
    // side's data file written as a copy.
#define KV_SCRIPTED_STEP_KIND_LIST(X) X(Layout) X(Analysis) X(Preview) X(Ended) X(Leave) X(Copy)
    // The macro list gives the enum its value names, which PrintTo reads back. Kind is also half
    // of the key in m_script.
    KV_MEMBER_ENUM_CLASS(Kind, int, KV_SCRIPTED_STEP_KIND_LIST)
#undef KV_SCRIPTED_STEP_KIND_LIST
    struct Event
    {
        Kind kind;
        int side;
        std::thread::id thread;
    };
    // Being a friend of the class that encloses Kind, this is found by argument-dependent lookup,
    // so GoogleTest failures show the name and not a number.
    friend void PrintTo(Kind kind, std::ostream* out) { *out << KV::Enum::name(kind); }
    enum class Behaviour
    {
        Return,        // returns at once
        WaitForCancel, // returns once its job is asked to stop (bounded)
        Throw,         // throws at once
        CancelThenThrow, // waits for the stop request, then throws
        WaitForRelease // misses the stop request: returns once the test releases it (bounded)
    };
    // Written once a step's waiting is over and before a scripted throw, so a throwing step leaves
    // a call too. An Event of the same step is written at its start.
    struct Call
    {
        Kind kind;
        int side;
        bool write_access;
        // Can be true only for the two behaviours that wait for the stop request; a step that
        // returns at once records false even if its job was cancelled.
        bool cancel_seen;
    };

    explicit KvScriptedGrooveSteps(std::vector<int> sides) : m_sides(std::move(sides)) {}

    // A second script for the same kind and side replaces the first, and a pair without a script
    // returns at once. Only Layout, Analysis and Preview look here, so scripting another kind has
    // no effect.
    void script(Kind kind, int side, Behaviour behaviour)
    {
        std::lock_guard lock(m_mutex);
        m_script[{kind, side}] = behaviour;
    }
    void failSideList() { m_fail_side_list = true; }
    // The settings check refuses the project's settings with this error.
    void refuseSettings() { m_refuse_settings = true; }
    int settingsChecks() const { return m_settings_checks.load(); }
    // The sides the next run finds.
    void setSides(std::vector<int> sides)
    {
        std::lock_guard lock(m_mutex);
        m_sides = std::move(sides);
    }
    // The flag is never lowered again, so one release also lets through the WaitForRelease steps
    // that begin later.
    void release() { m_released = true; }

    void checkSettings() override
    {
        // Counted before the refusal, so a refused check is in settingsChecks() as well.
        ++m_settings_checks;
        // The literal false is the verified condition, so the check fails each time and raises the
        // error with these texts.
        if (m_refuse_settings)
            KV::ErrorHandling::KvConditionVerifier<KV::ErrorHandling::ErrorCode::Processing::SettingOutOfRange>(
                KV::ErrorHandling::CheckAction::SetErrorAndThrow, KV_SOURCE_LOCATION, false, std::string("Pitch"),
                std::string("0 mm"), std::string("a value above 0 mm"), std::string("Lead Out"));
    }
    std::vector<int> getSidesWithTracks() override
    {
        if (m_fail_side_list)
            throw std::runtime_error("side list failed");
        std::lock_guard lock(m_mutex);
        return m_sides;
    }
    void layoutSide(int side, KV::ThreadPool::KvJobControlObject& control) override { act(Kind::Layout, side, control); }
    void analyseSide(int side, KV::ThreadPool::KvJobControlObject& control) override { act(Kind::Analysis, side, control); }
    void previewSide(int side, KV::ThreadPool::KvJobControlObject& control) override { act(Kind::Preview, side, control); }
    int getCurrentSideIndex() override { return m_current_side.load(); }
    bool wasSideLost(int side) override
    {
        std::lock_guard lock(m_mutex);
        return m_lost_sides.count(side) > 0;
    }
    void setSideLost(int side)
    {
        std::lock_guard lock(m_mutex);
        m_lost_sides.insert(side);
    }
    std::int64_t estimateRunBytes(int side) override
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_run_bytes.find(side);
        // A side without a set estimate counts as 0 bytes and so adds nothing to what the budget
        // has to hold.
        return it == m_run_bytes.end() ? 0 : it->second;
    }
    std::int64_t getMemoryBudget() override { return m_budget.load(); }
    // The run's sides and those given memory, in side order.
    std::vector<KV::SignalProcessing::KvGrooveRunPlan::Side> getSidesMemory() override
    {
        std::lock_guard lock(m_mutex);
        // The map sorts by side and keeps one entry for each. With sides {2, 0} and memory set for
        // 1 and 2, the result is 0 with the empty default, then 1 and 2 with their set figures.
        std::map<int, KV::SignalProcessing::KvGrooveRunPlan::Side> sides;
        for (const int side : m_sides)
            sides[side] = {side, 0, 0, 0, true};
        // Runs after the defaults so that set memory overwrites them; in the other order the zeros
        // would win.
        for (const auto& [side, memory] : m_memory)
            sides[side] = memory;
        std::vector<KV::SignalProcessing::KvGrooveRunPlan::Side> all;
        for (const auto& entry : sides)
            all.push_back(entry.second);
        return all;
    }
    std::int64_t getSideMemory(int side) override
    {
        std::lock_guard lock(m_mutex);
        // The query itself writes the Ended event, so a test that calls this directly adds an end
        // that the run did not have.
        m_events.push_back({Kind::Ended, side, std::this_thread::get_id()});
        const auto it = m_bytes_after.find(side);
        return it == m_bytes_after.end() ? 0 : it->second;
    }
    void releaseSides(const std::vector<int>& sides) override
    {
        std::lock_guard lock(m_mutex);
        // One event for each side, in the order given and under one lock, so no other event falls
        // between them. The figures in m_memory stay unchanged, and a later getSidesMemory() still
        // reports them.
        for (const int side : sides)
            m_events.push_back({Kind::Leave, side, std::this_thread::get_id()});
    }
    void writeSideDataCopy(int side) override
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back({Kind::Copy, side, std::this_thread::get_id()});
    }

    void setCurrentSide(int side) { m_current_side = side; }
    void setBudget(std::int64_t bytes) { m_budget = bytes; }
    void setRunBytes(int side, std::int64_t bytes)
    {
        std::lock_guard lock(m_mutex);
        m_run_bytes[side] = bytes;
    }
    // What the side holds as the run begins.
    void setSideMemory(const KV::SignalProcessing::KvGrooveRunPlan::Side& memory)
    {
        std::lock_guard lock(m_mutex);
        m_memory[memory.index] = memory;
    }
    // What the side holds once its analysis and preview have ended (else nothing).
    void setBytesAfter(int side, std::int64_t bytes)
    {
        std::lock_guard lock(m_mutex);
        m_bytes_after[side] = bytes;
    }
    // Steps as they began, ends, sides leaving and copies, in order.
    std::vector<Event> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    // The sides of the events of this kind, in order.
    std::vector<int> sidesOf(Kind kind) const
    {
        std::vector<int> sides;
        // events() takes the lock and returns a copy. Locking here as well would deadlock, as
        // std::mutex is not recursive.
        for (const auto& event : events())
            if (event.kind == kind)
                sides.push_back(event.side);
        return sides;
    }

    std::vector<Call> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // Counts calls, not events: a step still waiting is missing from the number, and Ended, Leave
    // and Copy give 0.
    int count(Kind kind) const
    {
        int n = 0;
        for (const auto& call : calls())
            n += call.kind == kind ? 1 : 0;
        return n;
    }
    // Steps that have begun (also those still waiting).
    int entered() const { return m_entered.load(); }

private:
    // Common body of the three steps, run on the thread that calls them. The order is event,
    // access check, entered count, wait, call, throw, and the test's readers rely on it.
    void act(Kind kind, int side, KV::ThreadPool::KvJobControlObject& control)
    {
        Behaviour behaviour = Behaviour::Return;
        {
            // Held only for the lookup and the event. Keeping it through the wait below would
            // block the other steps and the test's own reads for as long as this step waits.
            std::lock_guard lock(m_mutex);
            if (auto it = m_script.find({kind, side}); it != m_script.end())
                behaviour = it->second;
            m_events.push_back({kind, side, std::this_thread::get_id()});
        }
        // Taken before the wait, so it tells what held as the step began.
        const bool access =
            KV::ProjectHandling::KvProjectDataLock::isAccessAllowed(KV::ProjectHandling::AccessType::Write);
        // Raised after the event is stored, so a test that sees entered() reach 2 also finds those
        // two steps in events().
        ++m_entered;
        bool cancel_seen = false;
        if (behaviour == Behaviour::WaitForCancel || behaviour == Behaviour::CancelThenThrow)
            cancel_seen = waitUntil([&control] { return control.m_cancelled.load(); }, std::chrono::seconds(20));
        // The result is dropped: a step that ran into the time limit goes on just like a released
        // one, and its call does not show the difference.
        if (behaviour == Behaviour::WaitForRelease)
            waitUntil([this] { return m_released.load(); }, std::chrono::seconds(60));
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back({kind, side, access, cancel_seen});
        }
        // Comes last so that the call is already recorded when the exception leaves the step.
        if (behaviour == Behaviour::Throw || behaviour == Behaviour::CancelThenThrow)
            throw std::runtime_error("scripted step failure");
    }

    std::vector<int> m_sides;
    std::atomic<bool> m_fail_side_list{false};
    std::atomic<bool> m_refuse_settings{false};
    std::atomic<int> m_settings_checks{0};
    std::atomic<bool> m_released{false};
    std::atomic<int> m_entered{0};
    // Guards the containers below and m_sides; the atomics are used without it. It is mutable so
    // that the const readers can lock it.
    mutable std::mutex m_mutex;
    std::map<std::pair<Kind, int>, Behaviour> m_script;
    std::vector<Call> m_calls;
    std::atomic<int> m_current_side{-1};
    std::map<int, std::int64_t> m_run_bytes;
    // 2 to the power of 40 bytes, or 1 TiB, so memory holds nothing back until a test sets a
    // smaller budget. The shift is done in 64 bits because it would overflow a 32-bit int.
    std::atomic<std::int64_t> m_budget{std::int64_t{1} << 40};
    std::map<int, KV::SignalProcessing::KvGrooveRunPlan::Side> m_memory;
    std::map<int, std::int64_t> m_bytes_after;
    std::set<int> m_lost_sides;
    std::vector<Event> m_events;
};

// Records each reported end with what held when it came.
class KvFinishRecorder
{
public:
    struct Finish
    {
        FinishState state;
        bool lock_free;
        bool on_message_thread;
    };

    std::function<void(FinishState)> functor()
    {
        // The functor keeps a plain pointer to this recorder, which must outlive each copy of it.
        return [this](FinishState state)
        {
            // Lock state and thread are read on the reporting thread itself, before the recorder's
            // own mutex is taken.
            const bool lock_free = KV::ProjectHandling::KvProjectDataLock::getCurrentAccessType()
                                   == KV::ProjectHandling::AccessType::Unknown;
            // Does not create a message manager as a side effect; without one the end counts as
            // not on the message thread.
            const auto* manager = juce::MessageManager::getInstanceWithoutCreating();
            const bool on_message_thread = manager != nullptr && manager->isThisTheMessageThread();
            std::lock_guard lock(m_mutex);
            m_finishes.push_back({state, lock_free, on_message_thread});
        };
    }
    std::vector<Finish> finishes() const
    {
        std::lock_guard lock(m_mutex);
        return m_finishes;
    }
    std::size_t count() const { return finishes().size(); }

private:
    mutable std::mutex m_mutex;
    std::vector<Finish> m_finishes;
};

// Receives the progress window's cancel settings (message 32).
class KvCancelFunctorRecorder : public KV::Messaging::KvMessageListener<KvCancelFunctorRecorder>
{
public:
    struct Seen
    {
        bool has_functor;
        bool show_button;
    };

    KvCancelFunctorRecorder()
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvCancelFunctorRecorder::onSettings);
    }
    // Stops listening while the members still exist; a message that came later would lock a
    // destroyed mutex.
    ~KvCancelFunctorRecorder() override { stopListening(); }

    void onSettings(const KV::Messaging::KvMessagePayloadProgressWindowSettings::Message& message)
    {
        std::lock_guard lock(m_mutex);
        m_seen.push_back({static_cast<bool>(message.getPayload().getCancelFunctor()), message.getPayload().getFlag()});
        // Overwritten by each message, also by an empty functor, while m_seen keeps the whole
        // sequence.
        m_last_functor = message.getPayload().getCancelFunctor();
    }
    // The cancel button's functor last handed over (empty once a run has taken it back).
    std::function<void()> lastFunctor() const
    {
        std::lock_guard lock(m_mutex);
        // Returned as a copy, so the caller invokes it after the lock is gone and a settings
        // message that it causes can still be recorded.
        return m_last_functor;
    }
    std::vector<Seen> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
    std::function<void()> m_last_functor;
};

// Messaging, texts, the thread pool with its message thread, the project
// state and the progress window's message receiver, as a run needs them.
class KvGrooveRunTestEnvironment
{
public:
    explicit KvGrooveRunTestEnvironment(int workers = 4) : m_pool(workers) {}

    KvThreadPoolTestEnvironment& pool() { return m_pool; }
    KvProjectStateTestDouble& state() { return m_state; }
    KvCancelFunctorRecorder& cancelSettings() { return m_cancel_settings; }

private:
    // Declared first, so it is built before the texts, the state and the listener and destroyed
    // after them. Keep this order when adding members that need the pool or its message thread.
    KvThreadPoolTestEnvironment m_pool;
    KvScopedTranslationService m_texts;
    KvProjectStateTestDouble m_state;
    KvCancelFunctorRecorder m_cancel_settings;
};
} // namespace KV::Test
