/*
 * Checks how data records teach a process-wide handler which items belong to which group, and how
 * queries and group notifications use that knowledge. The small records carry begin and end
 * markers around their items, so constructing one is enough to fill the tree. The tests then read
 * the tree back through the handler or through group notifications. Two tests go further: one
 * calls the markers by hand in a wrong order, the other builds records on several threads at once.
 * The handler is shared state, so the tests rely on the fixture to empty it between them.
 */
#include "KvProjectDataTestEnvironment.h"

#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Group.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvLogCapture.h"
#include "Utilities/KvUuid.h"

#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <thread>
#include <vector>

namespace
{
using namespace KV::Data;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

// Members are initialised in declaration order, so an item counts for this group because it stands
// between the two markers. LatheModel appears in two members: three members must give a list of
// two ids.
struct TestLathe
{
    KV_DATA_CLASS_BEGIN(ProjectLatheSettings);
    KvProjectDataType<int> model{ItemId::LatheModel, 0};
    KvProjectDataType<int> sensitivity{ItemId::InputSensitivity, 0};
    KvProjectDataType<int> model_again{ItemId::LatheModel, 0};
    KV_DATA_CLASS_END(ProjectLatheSettings);
};

// The lathe is a member between the markers, so its group opens while LayoutSettings is still open
// and becomes a child of it. MinLand stays an item of the layout itself.
struct TestLayout
{
    KV_DATA_CLASS_BEGIN(LayoutSettings);
    KvProjectDataType<int> land{ItemId::MinLand, 0};
    TestLathe lathe;
    KV_DATA_CLASS_END(LayoutSettings);
};

struct TestEffectBase
{
    KV_DATA_BASE_CLASS_BEGIN(AudioEffectsBase);
    KvProjectDataType<bool> enabled{ItemId::EffectEnabled, true};
    KvProjectDataType<KV::Util::KvUuid> id{ItemId::EffectId};
    KV_DATA_BASE_CLASS_END(AudioEffectsBase);
};

// C++ constructs the base part first, so the AudioEffectsBase group is complete before the
// sub-class marker runs. That order is required: beginning a sub-class whose base is unknown fails
// a check.
struct TestGain : TestEffectBase
{
    KV_DATA_SUB_CLASS_BEGIN(AudioEffectsBase, AudioEffectGain);
    KvProjectDataType<double> gain{ItemId::AudioGain, 0.0};
    KV_DATA_SUB_CLASS_END(AudioEffectsBase, AudioEffectGain);
};

class KvProjectDataItemGroupHandlerTest : public KV::Test::KvProjectDataTestEnvironment
{
protected:
    KvProjectDataItemGroupHandler& handler() { return KvProjectDataItemGroupHandler::getInstance(); }

    // Gives an empty list for a group without node, so an empty result alone does not tell an
    // unknown group from one without items.
    std::vector<ItemId> itemsOf(ItemGroupId group)
    {
        const auto node = handler().getGroupNode(group);
        return node ? node->getItemIdGroup()->getItemIds() : std::vector<ItemId>{};
    }
};

TEST_F(KvProjectDataItemGroupHandlerTest, TreeLearntFromTheFirstConstruction)
{
    KV::Test::KvLogCapture log;
    {
        // The record dies at the end of this scope, yet the expectations below still find its
        // groups: the tree does not depend on the record's lifetime.
        const TestLayout layout;
    }
    EXPECT_EQ(itemsOf(ItemGroupId::LayoutSettings), (std::vector<ItemId>{ItemId::MinLand}));
    EXPECT_EQ(itemsOf(ItemGroupId::ProjectLatheSettings),
              (std::vector<ItemId>{ItemId::LatheModel, ItemId::InputSensitivity}))
        << "an item constructed twice in one record is listed once";

    // With the groups known, a second layout, a lathe outside of a layout and an item outside of a
    // record must add nothing: still two groups, and MinLand is still listed once.
    const TestLayout second;
    const TestLathe top_level_lathe;
    const KvProjectDataType<int> loose(ItemId::WindowSizeWidth, 0);
    EXPECT_EQ(itemsOf(ItemGroupId::LayoutSettings), (std::vector<ItemId>{ItemId::MinLand}));
    EXPECT_EQ(handler().getKnownGroupIds(),
              (std::vector<ItemGroupId>{ItemGroupId::LayoutSettings, ItemGroupId::ProjectLatheSettings}));

    handler().logGroupHierarchy();
    // The root stands without indent, its sub-group follows with a plus and that group's items
    // with a minus. MinLand, the root's own item, is not part of the text.
    EXPECT_EQ(log.count("\nLayoutSettings\n    + ProjectLatheSettings\n      - LatheModel\n      - InputSensitivity\n\n"),
              1);
}

TEST_F(KvProjectDataItemGroupHandlerTest, HierarchyQueriesEndAndCountOwnItemsOfGroupChanges)
{
    const TestLayout layout;
    // The query looks only below the given group. LatheModel is found from LayoutSettings through
    // the child group, while asking a group for its own item, as in the next two lines, gives
    // false.
    EXPECT_TRUE(handler().isItemInHierachy(ItemGroupId::LayoutSettings, ItemId::LatheModel));
    EXPECT_FALSE(handler().isItemInHierachy(ItemGroupId::ProjectLatheSettings, ItemId::LatheModel));
    EXPECT_FALSE(handler().isItemInHierachy(ItemGroupId::LayoutSettings, ItemId::MinLand));
    EXPECT_FALSE(handler().isItemInHierachy(ItemGroupId::TrackData, ItemId::LatheModel)) << "a group without node";

    const KvNotificationData_Group lathe_change(ItemGroupId::ProjectLatheSettings, ChangeSource::Assignment,
                                                ChangeOptions::SendNotification);
    EXPECT_TRUE(lathe_change.containsItem(ItemId::LatheModel)) << "a group change includes its own items";
    EXPECT_FALSE(lathe_change.containsItem(ItemId::MinLand));
    EXPECT_TRUE(lathe_change.isInGroup(ItemGroupId::LayoutSettings));
    EXPECT_TRUE(lathe_change.isInGroup(ItemGroupId::ProjectLatheSettings));
    EXPECT_FALSE(lathe_change.isInGroup(ItemGroupId::ProjectSettings));

    const KvNotificationData_Group layout_change(ItemGroupId::LayoutSettings, ChangeSource::Assignment,
                                                 ChangeOptions::SendNotification);
    // One match is enough: Frequency is in neither group, but InputSensitivity belongs to the
    // lathe group below the layout.
    EXPECT_TRUE(layout_change.containsAnyItem({ItemId::Frequency, ItemId::InputSensitivity}));
    EXPECT_TRUE(layout_change.containsItem(ItemId::MinLand));
    EXPECT_TRUE(layout_change.isInGroup(ItemGroupId::LayoutSettings)) << "a root group ends its walk";
    // Membership is followed upwards only, so a change of the parent does not count as a change in
    // its child.
    EXPECT_FALSE(layout_change.isInGroup(ItemGroupId::ProjectLatheSettings));

    // No TrackData record is built in this test, so both queries must answer false for a group
    // without node instead of failing.
    const KvNotificationData_Group track_change(ItemGroupId::TrackData, ChangeSource::Assignment,
                                                ChangeOptions::SendNotification);
    EXPECT_FALSE(track_change.containsItem(ItemId::TrackTitle));
    EXPECT_FALSE(track_change.isInGroup(ItemGroupId::LayoutSettings));
}

TEST_F(KvProjectDataItemGroupHandlerTest, SubClassGroupsListTheBaseItemsFirst)
{
    const TestGain gain;
    EXPECT_EQ(itemsOf(ItemGroupId::AudioEffectsBase), (std::vector<ItemId>{ItemId::EffectEnabled, ItemId::EffectId}));
    EXPECT_EQ(itemsOf(ItemGroupId::AudioEffectGain),
              (std::vector<ItemId>{ItemId::EffectEnabled, ItemId::EffectId, ItemId::AudioGain}));
    const auto texts = handler().getGroupHierarchyTexts();
    // Base and sub-class form two separate roots, not parent and child. The sub-class has its own
    // copy of the base's item ids, and the items of a root are not printed.
    EXPECT_EQ(texts, (std::vector<std::string>{"\nAudioEffectsBase\n\n", "\nAudioEffectGain\n\n"}));
}

TEST_F(KvProjectDataItemGroupHandlerTest, MismatchedEndIsReportedAndStillMovesUp)
{
    auto& groups = handler();
    const auto location = KV_DATA_MARKER_LOCATION;
    groups.dataClassBegin({ItemGroupId::ProjectSettings, location});
    groups.dataClassBegin({ItemGroupId::LayoutSettings, location});
    // LayoutSettings is the open group, but the end marker names ProjectMetadata. The check
    // throws, and the current group must have moved up to ProjectSettings all the same.
    EXPECT_TRUE(KV::Test::expectFailedCheck(KV::Util::KvAssertionControl::AssertionMode::ThrowException,
                                            [&] { groups.dataClassEnd({ItemGroupId::ProjectMetadata, location}); }));
    EXPECT_EQ(groups.getCurrentGroup()->getGroupId(), ItemGroupId::ProjectSettings);
    // Closes the last open group. The later expectation that getCurrentGroup fails depends on
    // this.
    groups.dataClassEnd({ItemGroupId::ProjectSettings, location});

    EXPECT_TRUE(KV::Test::expectFailedCheck(KV::Util::KvAssertionControl::AssertionMode::ThrowException, [&] {
        groups.dataSubClassBegin({ItemGroupId::AudioEffectsBase, ItemGroupId::AudioEffectGain, location});
    })) << "a sub-class whose base was never built";
    EXPECT_TRUE(KV::Test::expectFailedCheck(KV::Util::KvAssertionControl::AssertionMode::ThrowException,
                                            [&] { groups.getCurrentGroup(); }));
    EXPECT_EQ(groups.getGroupNode(ItemGroupId::AudioEffectGain), nullptr);
}

TEST_F(KvProjectDataItemGroupHandlerTest, RecordsBuiltOnSeveralThreadsKeepTheirOwnGroups)
{
    constexpr int threads = 4;
    constexpr int rounds = 200;
    std::latch start(threads);
    std::vector<std::future<void>> builders;
    for (int t = 0; t < threads; ++t)
        builders.push_back(std::async(std::launch::async, [&start, t]() {
            // Holds the threads until all four have arrived, so that the first constructions,
            // which create the nodes, can overlap. Threads 0 and 2 build layouts, 1 and 3 build
            // gains.
            start.arrive_and_wait();
            for (int round = 0; round < rounds; ++round)
            {
                if (t % 2 == 0)
                {
                    const TestLayout layout;
                }
                else
                {
                    const TestGain gain;
                }
            }
        }));
    for (auto& builder : builders)
        ASSERT_EQ(builder.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // Calling get passes on an exception thrown inside a builder, which waiting alone would not
    // show.
    for (auto& builder : builders)
        builder.get();

    EXPECT_EQ(itemsOf(ItemGroupId::LayoutSettings), (std::vector<ItemId>{ItemId::MinLand}));
    EXPECT_EQ(itemsOf(ItemGroupId::ProjectLatheSettings),
              (std::vector<ItemId>{ItemId::LatheModel, ItemId::InputSensitivity}));
    EXPECT_EQ(itemsOf(ItemGroupId::AudioEffectsBase), (std::vector<ItemId>{ItemId::EffectEnabled, ItemId::EffectId}));
    EXPECT_TRUE(handler().isItemInHierachy(ItemGroupId::LayoutSettings, ItemId::LatheModel));
    // If threads shared one current group, a lathe built on one thread could end up below an
    // effect group opened on another.
    EXPECT_FALSE(handler().isItemInHierachy(ItemGroupId::AudioEffectsBase, ItemId::LatheModel));
}
} // namespace
