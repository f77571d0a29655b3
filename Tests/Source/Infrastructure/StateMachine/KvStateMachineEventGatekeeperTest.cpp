/*
 * Asks the gatekeeper which events it would let through in which state, and checks that answer
 * against a list of expected ones. A gatekeeper learns its rules from registerTransitionalState,
 * so the rows have to be registered before isAllowed is asked. The gatekeepers here are built on a
 * null pointer and are asked about rules alone; no event is handed to them. The table of
 * transitions feeds the first test, while the other two register single rows to pin down one rule
 * at a time.
 */
#include "Infrastructure/StateMachine/KvStateMachineEventGatekeeper.h"

#include <gtest/gtest.h>

namespace
{
using KV::StateMachine::KvStateMachineEventGatekeeper;
using StateMachineClient::EventId;
using StateMachineClient::StateId;

// The fields stand in the order source, event, target, while registerTransitionalState takes
// source, target, event; a caller must reorder them, and swapping the two states would compile
// unnoticed.
struct Row
{
    StateId source;
    EventId event;
    StateId target;
};

// The application's transitions, as the table definition declares them.
const std::vector<Row> kRows{
    {StateId::DiscLayout, EventId::SwitchCurrentSide, StateId::DiscLayout},
    {StateId::DiscLayout, EventId::SwitchCurrentTrackListSelection, StateId::DiscLayout},
    {StateId::DiscLayout, EventId::AddTracks, StateId::TracksProcessing},
    {StateId::DiscLayout, EventId::AddSide, StateId::TracksProcessing},
    {StateId::DiscLayout, EventId::RemoveSides, StateId::TracksProcessing},
    {StateId::DiscLayout, EventId::RemoveTracks, StateId::TracksProcessing},
    {StateId::DiscLayout, EventId::MoveTracks, StateId::TracksProcessing},
    {StateId::TracksProcessing, EventId::TracksProcessingDidFinish, StateId::DiscLayout},
    {StateId::TracksProcessing, EventId::TracksProcessingDidCancel, StateId::DiscLayout},
    {StateId::DiscLayout, EventId::NewProject, StateId::ProjectProcessing},
    {StateId::DiscLayout, EventId::LoadProject, StateId::ProjectProcessing},
    {StateId::DiscLayout, EventId::SaveProject, StateId::ProjectProcessing},
    {StateId::ProjectProcessing, EventId::ProjectProcessingDidFinish, StateId::DiscLayout},
    {StateId::ProjectProcessing, EventId::ProjectProcessingDidCancel, StateId::DiscLayout},
    {StateId::DiscLayout, EventId::GenerateGroove, StateId::GrooveProcessing},
    {StateId::DiscLayout, EventId::ClearGroove, StateId::GrooveProcessing},
    {StateId::GrooveProcessing, EventId::CancelGrooveProcessing, StateId::GrooveProcessing},
    {StateId::GrooveProcessing, EventId::GrooveProcessingDidFinish, StateId::DiscLayout},
    {StateId::GrooveProcessing, EventId::GrooveProcessingDidCancel, StateId::DiscLayout},
};

struct AllowCase
{
    StateId state;
    EventId event;
    bool allowed;
};

// Registers the whole table and then asks about single pairs. The AddTracks row runs from
// DiscLayout to TracksProcessing, and AddTracks is expected to be refused in TracksProcessing: a
// row opens its source state to the event, not its target.
TEST(StateMachineGatekeeper, AllowRules)
{
    KvStateMachineEventGatekeeper gatekeeper(nullptr);
    for (const auto& row : kRows)
        gatekeeper.registerTransitionalState(row.source, row.target, row.event);

    // ExportProject stands in no row and is still expected to pass in DiscLayout, so the stable
    // state is not checked against the table. Invalid is treated in the same way.
    const std::vector<AllowCase> cases{
        // The stable state lets everything through, also events without a transition there.
        {StateId::DiscLayout, EventId::AddTracks, true},
        {StateId::DiscLayout, EventId::TracksProcessingDidFinish, true},
        {StateId::DiscLayout, EventId::ExportProject, true},
        {StateId::Invalid, EventId::NewProject, true},
        // A processing state passes only the events that end it.
        {StateId::TracksProcessing, EventId::TracksProcessingDidFinish, true},
        {StateId::TracksProcessing, EventId::TracksProcessingDidCancel, true},
        {StateId::TracksProcessing, EventId::AddTracks, false},
        {StateId::TracksProcessing, EventId::GenerateGroove, false},
        {StateId::TracksProcessing, EventId::GrooveProcessingDidFinish, false},
        {StateId::ProjectProcessing, EventId::ProjectProcessingDidFinish, true},
        {StateId::ProjectProcessing, EventId::ProjectProcessingDidCancel, true},
        {StateId::ProjectProcessing, EventId::NewProject, false},
        {StateId::ProjectProcessing, EventId::TracksProcessingDidFinish, false},
        {StateId::GrooveProcessing, EventId::CancelGrooveProcessing, true},
        {StateId::GrooveProcessing, EventId::GrooveProcessingDidFinish, true},
        {StateId::GrooveProcessing, EventId::GrooveProcessingDidCancel, true},
        {StateId::GrooveProcessing, EventId::ClearGroove, false},
        {StateId::GrooveProcessing, EventId::ProjectProcessingDidFinish, false},
    };
    for (const auto& c : cases)
    {
        // Names the pair in a failure message, since the loop makes every case fail at the same
        // source line.
        SCOPED_TRACE(std::string(KV::Enum::name(c.event)) + " in " + std::string(KV::Enum::name(c.state)));
        EXPECT_EQ(gatekeeper.isAllowed(c.event, c.state), c.allowed);
    }
}

// If such a row were stored under its event, AddTracks could slip into a running tracks processing
// instead of waiting for its end.
TEST(StateMachineGatekeeper, RowsFromTheStableStateRegisterNothing)
{
    KvStateMachineEventGatekeeper gatekeeper(nullptr);
    gatekeeper.registerTransitionalState(StateId::DiscLayout, StateId::TracksProcessing, EventId::AddTracks);
    EXPECT_FALSE(gatekeeper.isAllowed(EventId::AddTracks, StateId::TracksProcessing));
    EXPECT_EQ(gatekeeper.getNumberOfQueuedEvents(), 0u);
}

// An event has room for one source state. A table in which two processing states share an event
// would therefore keep the later row and hold the event back in the earlier state.
TEST(StateMachineGatekeeper, ALaterRegistrationOfAnEventReplacesTheEarlierOne)
{
    KvStateMachineEventGatekeeper gatekeeper(nullptr);
    gatekeeper.registerTransitionalState(StateId::TracksProcessing, StateId::DiscLayout, EventId::ClearGroove);
    gatekeeper.registerTransitionalState(StateId::GrooveProcessing, StateId::DiscLayout, EventId::ClearGroove);
    EXPECT_FALSE(gatekeeper.isAllowed(EventId::ClearGroove, StateId::TracksProcessing));
    EXPECT_TRUE(gatekeeper.isAllowed(EventId::ClearGroove, StateId::GrooveProcessing));
}
} // namespace
