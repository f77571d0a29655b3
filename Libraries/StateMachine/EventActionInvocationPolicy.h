#pragma once

namespace Orlisk::Lib::StateMachine
{
// The point of a transition at which a guard's action runs (the first set bit wins).
namespace EventActionInvocationPolicy
{
inline constexpr int BeforeExit = 1;        // before the old state's exit callback
inline constexpr int AfterExit = 2;         // after exit, before the current state changes
inline constexpr int BeforeEntry = 4;       // after the state changed, before the new state's entry callback
inline constexpr int AfterEntry = 8;        // after the entry callback
inline constexpr int NoGuardSelected = 256; // no bit of the table set
} // namespace EventActionInvocationPolicy
} // namespace Orlisk::Lib::StateMachine
