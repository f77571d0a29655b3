#pragma once

// The vocabulary of the application state machine: its states and its events.
// Values are fixed: they index the state table and appear in logs by name.

#include "Utilities/KvEnumNames.h"

#include <string>
#include <string_view>

namespace StateMachineClient
{
#define KV_STATE_MACHINE_STATE_LIST(X)                                                           \
    X(Invalid, -1)                                                                               \
    X(DiscLayout, 0)                                                                             \
    X(ProjectProcessing, 1)                                                                      \
    X(GrooveProcessing, 2)                                                                       \
    X(TracksProcessing, 3)                                                                       \
    X(NumElements, 4)

KV_ENUM_CLASS(StateId, int, KV_STATE_MACHINE_STATE_LIST)

// "SetInitalState" is spelt as it has always been printed in the logs.
#define KV_STATE_MACHINE_EVENT_LIST(X)                                                           \
    X(Invalid, -2)                                                                               \
    X(SetInitalState, -1)                                                                        \
    X(SwitchCurrentSide, 0)                                                                      \
    X(SwitchCurrentTrackListSelection, 1)                                                        \
    X(AddTracks, 2)                                                                              \
    X(AddSide, 3)                                                                                \
    X(RemoveSides, 4)                                                                            \
    X(RemoveTracks, 5)                                                                           \
    X(MoveTracks, 6)                                                                             \
    X(TracksProcessingDidFinish, 7)                                                              \
    X(TracksProcessingDidCancel, 8)                                                              \
    X(NewProject, 9)                                                                             \
    X(LoadProject, 10)                                                                           \
    X(SaveProject, 11)                                                                           \
    X(ExportProject, 12)                                                                         \
    X(ProjectProcessingDidFinish, 13)                                                            \
    X(ProjectProcessingDidCancel, 14)                                                            \
    X(GenerateGroove, 15)                                                                        \
    X(ClearGroove, 16)                                                                           \
    X(CancelGrooveProcessing, 17)                                                                \
    X(GrooveProcessingDidFinish, 18)                                                             \
    X(GrooveProcessingDidCancel, 19)                                                             \
    X(NumElements, 20)

KV_ENUM_CLASS(EventId, int, KV_STATE_MACHINE_EVENT_LIST)

// Number of real states and table events (the state table's dimensions).
inline constexpr int kNumStates = static_cast<int>(StateId::NumElements);
inline constexpr int kNumEvents = static_cast<int>(EventId::NumElements);

// Enumerator name of a state or event given as an integer; empty outside the enumeration.
inline std::string_view getStateIdName(int state) noexcept
{
    return KV::Enum::name(static_cast<StateId>(state));
}

inline std::string_view getEventIdName(int event) noexcept
{
    return KV::Enum::name(static_cast<EventId>(event));
}
// Log forms: a state as "[name]", an event as "<name>". Built by appending:
// g++ 12 takes "text" + std::string for an overflowing copy (a false
// -Wstringop-overflow in Release builds).
inline std::string getStateText(int state)
{
    return std::string("[").append(getStateIdName(state)).append("]");
}

inline std::string getEventText(int event)
{
    return std::string("<").append(getEventIdName(event)).append(">");
}

// The three states in which work runs; the gatekeeper treats them alike.
constexpr bool isProcessingStateId(StateId state) noexcept
{
    return state == StateId::ProjectProcessing || state == StateId::GrooveProcessing
           || state == StateId::TracksProcessing;
}

// The events that end (or cancel) a processing state. Arriving late in
// another state is a routine outcome, not a programming fault.
constexpr bool isProcessingEndEvent(EventId event) noexcept
{
    switch (event)
    {
    case EventId::TracksProcessingDidFinish:
    case EventId::TracksProcessingDidCancel:
    case EventId::ProjectProcessingDidFinish:
    case EventId::ProjectProcessingDidCancel:
    case EventId::CancelGrooveProcessing:
    case EventId::GrooveProcessingDidFinish:
    case EventId::GrooveProcessingDidCancel:
        return true;
    default:
        return false;
    }
}
} // namespace StateMachineClient
