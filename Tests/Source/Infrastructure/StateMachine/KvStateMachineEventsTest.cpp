/*
 * Pins down what the event classes carry and the texts made from them for the trace. Events are
 * built directly, without a running state machine, and read back through their id, their value
 * text, their getters and the synchronisation object of the project events. The last two tests
 * cover the texts that name an event with its send id, and the lookup of state and event names by
 * number.
 */
#include "Infrastructure/StateMachine/KvEvent.h"
#include "Infrastructure/StateMachine/KvEventAddTracks.h"
#include "Infrastructure/StateMachine/KvEventGenerateGroove.h"
#include "Infrastructure/StateMachine/KvEventHolder.h"
#include "Infrastructure/StateMachine/KvEventMoveTracks.h"
#include "Infrastructure/StateMachine/KvEventProjectProcessing.h"
#include "Infrastructure/StateMachine/KvEventRemoveSides.h"
#include "Infrastructure/StateMachine/KvEventRemoveTracks.h"
#include "Infrastructure/StateMachine/KvEventSwitchCurrentSide.h"

#include <gtest/gtest.h>

namespace
{
using namespace KV::StateMachine;
using StateMachineClient::EventId;
using StateMachineClient::EventPtr;
using StateMachineClient::StateId;

// Builds the file list from literals; an empty list gives an empty array, which the cases without
// tracks rely on. JUCE expects absolute paths here.
juce::Array<juce::File> files(std::initializer_list<const char*> paths)
{
    juce::Array<juce::File> result;
    for (const char* path : paths)
        result.add(juce::File(path));
    return result;
}

// The event is kept as the common base pointer, so the checks go through the same interface for
// all classes.
struct ValuesCase
{
    const char* name;
    EventPtr event;
    EventId id;
    std::string text;
};

TEST(StateMachineEvents, ValuesTextAndIdOfEveryEventClass)
{
    // The expected texts fix the separators too: files are followed by a comma and a space, even
    // the last one, while sides and tracks run together, as in Side:0Side:2. The cast value 5
    // names no source, and the text then ends after the colon instead of failing.
    const std::vector<ValuesCase> cases{
        {"plain event", std::make_shared<KvEvent<EventId::AddSide>>(), EventId::AddSide, ""},
        {"switch side", std::make_shared<KvEventSwitchCurrentSide>(3), EventId::SwitchCurrentSide, "Index:3"},
        {"add no tracks", std::make_shared<KvEventAddTracks>(files({})), EventId::AddTracks, ""},
        {"add two tracks", std::make_shared<KvEventAddTracks>(files({"/a.wav", "/b.wav"}), 1, 2), EventId::AddTracks,
         "/a.wav, /b.wav, "},
        {"remove no sides", std::make_shared<KvEventRemoveSides>(juce::Array<int>()), EventId::RemoveSides, ""},
        {"remove sides", std::make_shared<KvEventRemoveSides>(juce::Array<int>{0, 2}), EventId::RemoveSides,
         "Side:0Side:2"},
        {"remove tracks", std::make_shared<KvEventRemoveTracks>(KvSideTrackIndexArray{KvSideTrackIndex{0, 1}, KvSideTrackIndex{2, 3}}),
         EventId::RemoveTracks, "Side/Track:0/1Side/Track:2/3"},
        {"move tracks", std::make_shared<KvEventMoveTracks>(KvSideTrackIndexArray{KvSideTrackIndex{0, 1}, KvSideTrackIndex{0, 2}}, KvSideTrackIndex{1, 0}),
         EventId::MoveTracks, "Side/Track:0/1Side/Track:0/2 --> 1/0"},
        {"groove after load",
         std::make_shared<KvEventGenerateGroove>(KvEventGenerateGroove::SourceOfGenerateGroove::LoadProject),
         EventId::GenerateGroove, "SourceOfGenerateGroove:LoadProject"},
        {"groove of unknown source",
         std::make_shared<KvEventGenerateGroove>(static_cast<KvEventGenerateGroove::SourceOfGenerateGroove>(5)),
         EventId::GenerateGroove, "SourceOfGenerateGroove:"},
        {"load project",
         std::make_shared<KvEventProjectProcessing<EventId::LoadProject>>(juce::File("/p/x.groove"),
                                                                          KV::Threading::SynchronizationId::LoadProject),
         EventId::LoadProject, "File:/p/x.groove"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.event->getEventId(), c.id);
        EXPECT_EQ(KvEventValues::of(c.event), c.text);
    }
}

// With the file list as sole argument both indexes are -1, which cannot be mistaken for the first
// side or track, as those count from 0.
TEST(StateMachineEvents, AddTracksFromFilesAloneNamesNoPlace)
{
    const KvEventAddTracks event(files({"/a.wav"}));
    EXPECT_EQ(event.getSideIndex(), -1);
    EXPECT_EQ(event.getTrackIndex(), -1);
    EXPECT_EQ(event.getFiles().size(), 1);
}

// A wait of zero milliseconds only polls, so the test cannot block. The first poll must fail, and
// signalling twice must leave the object signalled.
TEST(StateMachineEvents, ProjectEventSignalsItsSenderOnce)
{
    KvEventProjectProcessing<EventId::SaveProject> event(juce::File("/p/x.groove"),
                                                         KV::Threading::SynchronizationId::SaveProject);
    EXPECT_FALSE(event.getSynchronization().waitFor(std::chrono::milliseconds(0)));
    event.getSynchronization().signal(KV::Threading::SynchronizationId::SaveProject);
    event.getSynchronization().signal(KV::Threading::SynchronizationId::SaveProject);
    EXPECT_TRUE(event.getSynchronization().waitFor(std::chrono::milliseconds(0)));
}

TEST(StateMachineEvents, HolderPrintsEventNameAndSendId)
{
    EXPECT_EQ(KvEventHolder(std::make_shared<KvEventAddTracks>(files({})), 17).getDescription(), "<AddTracks(17)>");
    EXPECT_EQ(KvEventHolder(std::make_shared<KvEventGenerateGroove>(
                                KvEventGenerateGroove::SourceOfGenerateGroove::UserInitiated),
                            57)
                  .getDescription(),
              "<GenerateGroove(57)>");
}

// The two numberings differ: -1 is Invalid for a state but SetInitalState for an event. Event 20
// is still a named value, so 21 is the first number above the range, and it yields empty brackets
// rather than an error.
TEST(StateMachineEvents, StateAndEventTextsAndTheirEmptyFormsOutsideTheRange)
{
    EXPECT_EQ(StateMachineClient::getStateText(0), "[DiscLayout]");
    EXPECT_EQ(StateMachineClient::getStateText(-1), "[Invalid]");
    EXPECT_EQ(StateMachineClient::getStateText(7), "[]");
    EXPECT_EQ(StateMachineClient::getEventText(-1), "<SetInitalState>");
    EXPECT_EQ(StateMachineClient::getEventText(20), "<NumElements>");
    EXPECT_EQ(StateMachineClient::getEventText(-3), "<>");
    EXPECT_EQ(StateMachineClient::getEventText(21), "<>");
}
} // namespace
