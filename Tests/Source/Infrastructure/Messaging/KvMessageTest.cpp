/*
 * Pins what a message type derives from its id at compile time and the literal text that messages
 * and payloads give of themselves. One test builds an empty message for each id from 0 to 51 and
 * compares its flags with two hand-written sets of ids. The other compares describe() output
 * character by character, so a changed separator or enumerator name fails it.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <string>
#include <utility>

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessagePayloadCommandIdAndBool.h"
#include "Infrastructure/Messaging/KvMessagePayloadCommandIdAndBoolList.h"
#include "Infrastructure/Messaging/KvMessagePayloadRunLevel.h"
#include "Infrastructure/Messaging/KvMessagePayloadSelectItem.h"
#include "Infrastructure/Messaging/KvMessagePayloadSettingsChanged.h"
#include "Infrastructure/Messaging/KvMessagePayloadShowMessageBox.h"
#include "Infrastructure/Messaging/KvMessagePayloadUpdateStatusInfo.h"

namespace
{
using namespace KV::Messaging;

// One id's flags as plain bools, so that an ordinary loop can go over results that come from 52
// different message types.
struct FlagsOfId
{
    int id;
    bool no_receiver_allowed;
    bool no_logging;
    bool none;
};

// The id is a template argument, which a runtime loop can't vary, so a fold over the comma
// operator calls one lambda per index. The comma operator runs left to right, which puts id n in
// row n.
template <std::size_t... I>
std::vector<FlagsOfId> flagsOfEveryId(std::index_sequence<I...>)
{
    std::vector<FlagsOfId> result;
    (
        [&result]()
        {
            const KvMessage<static_cast<KvMessageId>(I), KvMessageEmptyPayload> message;
            result.push_back({static_cast<int>(I), message.isFlagSet(KvMessageBase::NoReceiverAllowed),
                              message.isFlagSet(KvMessageBase::NoLogging), message.isFlagSet(KvMessageBase::None)});
        }(),
        ...);
    return result;
}

TEST(KvMessageTest, FlagsFollowTheMessageId)
{
    // The ids are held as numbers: an enumerator inserted in the middle shifts those behind it and
    // fails this test until both sets are adapted.
    const std::set<int> no_logging{17, 33, 35, 36, 37, 38, 50};
    const std::set<int> no_receiver_allowed{8, 9, 15, 16, 29, 41};
    // The sequence yields 0 to 51. Ids above that stay unchecked until this count and the size
    // check are raised together.
    const auto table = flagsOfEveryId(std::make_index_sequence<52>());
    ASSERT_EQ(table.size(), 52u);
    for (const auto& row : table)
    {
        SCOPED_TRACE(getIdText(static_cast<KvMessageId>(row.id)));
        // Asking for None is expected to succeed for each id, also for one like 17 that carries
        // another flag.
        EXPECT_TRUE(row.none);
        EXPECT_EQ(row.no_logging, no_logging.count(row.id) == 1);
        EXPECT_EQ(row.no_receiver_allowed, no_receiver_allowed.count(row.id) == 1);
    }
}

TEST(KvMessageTest, DescriptionsOfMessages)
{
    KvMessage<KvMessageId::ProjectSampleRateChanged, KvMessageEmptyPayload> sample_rate;
    EXPECT_EQ(sample_rate.describe(), "<ProjectSampleRateChanged>, SendId:-1, Payload: Empty payload.");
    sample_rate.setSendId(12);
    EXPECT_EQ(sample_rate.describe(), "<ProjectSampleRateChanged>, SendId:12, Payload: Empty payload.");

    KvMessage<KvMessageId::SelectItem, KvMessagePayloadSelectItem> select(TrackSectionItemType::Track, 1, 3);
    select.setSendId(5);
    EXPECT_EQ(select.describe(), "<SelectItem>, SendId:5, Payload: Type: Track, SideIndex:1, TrackIndex:3");

    KvMessagePayloadCommandIdAndBoolList list;
    list.addCommand(KV::UI::KvCommandIdentifier::ProjectNew, true);
    list.addCommand(KV::UI::KvCommandIdentifier::ProjectOpen, true);
    list.addCommand(KV::UI::KvCommandIdentifier::ProjectSave, true);
    EXPECT_EQ(list.describe(), "Num Cmds Enabled:3, Num Cmds Disabled:0");

    EXPECT_EQ(KvMessagePayloadCommandIdAndBool(KV::UI::KvCommandIdentifier::ProjectSave, false).describe(),
              "CmdId:4, Enabled:0");
    EXPECT_EQ(KvMessagePayloadRunLevel(Interfaceable::RunLevel::Shutdown).describe(), "Runlevel:Shutdown");
    // A run level without a name gives an empty text after the colon instead of failing.
    EXPECT_EQ(KvMessagePayloadRunLevel(static_cast<Interfaceable::RunLevel>(9)).describe(), "Runlevel:");
    EXPECT_EQ(KvMessagePayloadShowMessageBox("T", juce::MessageBoxIconType::InfoIcon, MessageBoxInvocationMode::Modal,
                                             "Body")
                  .describe(),
              "Title:T, Text:Body");
    EXPECT_EQ(KvMessagePayloadUpdateStatusInfo("Layout", 0.5).describe(), "Layout; 0.5; ");
    EXPECT_EQ(KvMessagePayloadSettingsChanged(static_cast<KV::Data::SettingsChangeOrigin>(2)).describe(), "2; ");
    // Each value is followed by "; ", the last one included, and true is written as 1.
    EXPECT_EQ((KvMessagePayloadParameterTemplate<bool, int, std::string>(true, -7, "x").describe()), "1; -7; x; ");

    EXPECT_EQ(getIdText(static_cast<KvMessageId>(53)), "<>");
}
} // namespace
