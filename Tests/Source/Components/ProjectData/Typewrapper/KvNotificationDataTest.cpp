/*
 * Checks the numbers and names of the identifiers and the exact text that notifications and
 * registration entries print about themselves. A notification combines what it is given (id,
 * source, options) with the action and domain of the context markers open on its thread. Markers
 * work by scope: building one sets the context and destroying it ends that, so the tests open them
 * before they build a notification. The two kinds nest differently: the innermost action counts,
 * but the outermost group.
 */
#include "KvProjectDataTestEnvironment.h"

#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Group.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Item.h"
#include "Components/ProjectData/Typewrapper/KvNotificationProfile.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace
{
using namespace KV::Data;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

class KvNotificationDataTest : public KV::Test::KvProjectDataTestEnvironment
{
};

TEST_F(KvNotificationDataTest, ItemIdNamesCoverExactlyTheNumberedIdentifiers)
{
    EXPECT_EQ(KV::Enum::name(ItemId::LeadInRevolutions), "LeadInRevolutions");
    EXPECT_EQ(KV::Enum::toInteger(ItemId::LeadInRevolutions), 67);
    EXPECT_EQ(KV::Enum::name(static_cast<ItemId>(118)), "DebugGrooveCount");
    // 119 has no name, and 99 and 100 form a gap before 101. Asking for the name of such a number
    // gives an empty string, not an error.
    EXPECT_EQ(KV::Enum::name(static_cast<ItemId>(119)), "");
    EXPECT_EQ(KV::Enum::name(static_cast<ItemId>(99)), "");
    EXPECT_EQ(KV::Enum::name(static_cast<ItemId>(100)), "");
    EXPECT_EQ(KV::Enum::toInteger(ItemId::RecentProjects), 101);
    // The count fits the numbers 0 to 118 without the gap at 99 and 100: 119 - 2 = 117. A new
    // identifier changes it.
    EXPECT_EQ(KV::Enum::count<ItemId>(), 117U);
    EXPECT_EQ(KV::Enum::count<ItemGroupId>(), 32U);
}

TEST_F(KvNotificationDataTest, DescriptionsUnderEachContext)
{
    struct Case
    {
        const char* name;
        std::vector<KvNotificationAction> markers;
        bool group;
        std::string expected;
    };
    // Markers are listed from outer to inner. The domain follows from the action: 256 and 257 both
    // belong to domain 256. A value without a name, such as 4096, prints as the bare number in
    // parentheses.
    const std::vector<Case> cases = {
        {"item, no marker", {}, false,
         "ItemId:TrackTitle(18), Source:Setter(3), Options:SendNotification(1), Action:ProjectData_General(256), "
         "Domain:ProjectData(256)"},
        {"group, no marker", {}, true,
         "GroupId:ProjectSettings(14), Source:Setter(3), Options:SendNotification(1), "
         "Action:ProjectData_General(256), Domain:ProjectData(256)"},
        {"reading application settings", {KvNotificationAction::ProjectData_ReadApplicationSettings}, false,
         "ItemId:TrackTitle(18), Source:Setter(3), Options:SendNotification(1), "
         "Action:ProjectData_ReadApplicationSettings(257), Domain:ProjectData(256)"},
        {"layout dialog", {KvNotificationAction::LayoutSettingsDialog_General}, false,
         "ItemId:TrackTitle(18), Source:Setter(3), Options:SendNotification(1), "
         "Action:LayoutSettingsDialog_General(512), Domain:LayoutSettingsDialog(512)"},
        {"export dialog prints numbers only", {KvNotificationAction::ExportDialog_General}, false,
         "ItemId:TrackTitle(18), Source:Setter(3), Options:SendNotification(1), Action:(4096), Domain:(4096)"},
        {"innermost marker wins",
         {KvNotificationAction::LayoutSettingsDialog_General, KvNotificationAction::ApplicationSettingsDialog_General},
         false,
         "ItemId:TrackTitle(18), Source:Setter(3), Options:SendNotification(1), Action:(2048), Domain:(2048)"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared before the notification, so the markers are still open while it is built and
        // described. They end with each round, before the next case starts.
        std::vector<std::unique_ptr<KvNotificationChangeInfo>> markers;
        for (const auto action : c.markers)
            markers.push_back(std::make_unique<KvNotificationChangeInfo>(action));
        // The branches yield different pointer types, so the first is converted to the base
        // pointer to give the conditional a common type.
        const KvNotificationData::Ptr notification =
            c.group ? KvNotificationData::Ptr(std::make_shared<KvNotificationData_Group>(
                          ItemGroupId::ProjectSettings, ChangeSource::Setter, ChangeOptions::SendNotification))
                    : std::make_shared<KvNotificationData_Item>(ItemId::TrackTitle, ChangeSource::Setter,
                                                                ChangeOptions::SendNotification);
        EXPECT_EQ(notification->getDescription(), c.expected);
    }
    // All markers ended with the loop, so the thread must be back at the default action.
    // std::vector does not promise to destroy its elements last to first, so two markers may end
    // in either order.
    EXPECT_EQ(KvNotificationChangeInfo::getCurrentAction(), KvNotificationAction::ProjectData_General);
}

TEST_F(KvNotificationDataTest, UnnamedValuesPrintOnlyTheirNumber)
{
    // 99 lies in the gap of the item numbers and 7 has no name as a source, while None is a named
    // option and prints as None(0).
    const KvNotificationData_Item item(static_cast<ItemId>(99), static_cast<ChangeSource>(7), ChangeOptions::None);
    EXPECT_EQ(item.getDescription(), "ItemId:(99), Source:(7), Options:None(0), Action:ProjectData_General(256), "
                                     "Domain:ProjectData(256)");
}

TEST_F(KvNotificationDataTest, RegistrationEntryDescriptions)
{
    KvNotificationProfile::Entry entry;
    EXPECT_EQ(entry.getDescription(),
              "Domain:Unknown, Action:Unknown, Source:NotSet, AllItems:0, ItemIdGroups:, EnabledId:, DisabledIds:");

    entry.domain = KvNotificationDomain::ProjectData;
    entry.source = ChangeSource::Setter;
    entry.enable_all_ids = true;
    entry.item_id_groups = {ItemGroupId::LayoutSettings};
    entry.enabled_ids = {ItemId::DisplayUnits, ItemId::MinLand};
    entry.disabled_ids = {ItemId::Frequency};
    // A space follows each listed name, so a filled list ends in a space even before the comma.
    EXPECT_EQ(entry.getDescription(), "Domain:ProjectData, Action:Unknown, Source:Setter, AllItems:1, "
                                      "ItemIdGroups:LayoutSettings , EnabledId:DisplayUnits MinLand , "
                                      "DisabledIds:Frequency ");

    // Unlike a notification, an entry prints no number for a value without a name, so both places
    // stay blank. The first 24 characters end right after "Source".
    entry.domain = KvNotificationDomain::Preset;
    entry.action = KvNotificationAction::Preset_General;
    EXPECT_EQ(entry.getDescription().substr(0, 24), "Domain:, Action:, Source");
}

TEST_F(KvNotificationDataTest, ContextMarkersBelongToTheirThread)
{
    const KvNotificationChangeInfo marker(KvNotificationAction::EffectsDialog_General);
    {
        // The first group marker on the thread holds: neither opening nor ending an inner one
        // changes the current group.
        const KvNotificationChangeInfo outer_group(ItemGroupId::ProjectSettings);
        {
            const KvNotificationChangeInfo inner_group(ItemGroupId::LayoutSettings);
            EXPECT_EQ(KvNotificationChangeInfo::getCurrentGroupId(), ItemGroupId::ProjectSettings);
        }
        EXPECT_EQ(KvNotificationChangeInfo::getCurrentGroupId(), ItemGroupId::ProjectSettings);

        // std::launch::async forces a new thread. Run lazily, the lambda would execute on this
        // thread and see its markers instead of the defaults.
        auto other = std::async(std::launch::async, []() {
            const auto item = std::make_shared<KvNotificationData_Item>(ItemId::MinLand, ChangeSource::Setter,
                                                                        ChangeOptions::SendNotification);
            return std::pair{item->getAction(), KvNotificationChangeInfo::getCurrentGroupId()};
        });
        ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        const auto [action, group] = other.get();
        EXPECT_EQ(action, KvNotificationAction::ProjectData_General);
        EXPECT_EQ(group, ItemGroupId::NotSet);
    }
    EXPECT_EQ(KvNotificationChangeInfo::getCurrentGroupId(), ItemGroupId::NotSet);
    EXPECT_EQ(KvNotificationChangeInfo::getCurrentDomain(), KvNotificationDomain::EffectsDialog);
}

TEST_F(KvNotificationDataTest, EmptyItemListMatchesNeitherKind)
{
    const KvNotificationData_Item item(ItemId::MinLand, ChangeSource::Setter, ChangeOptions::SendNotification);
    const KvNotificationData_Group group(ItemGroupId::ProjectSettings, ChangeSource::Setter,
                                         ChangeOptions::SendNotification);
    // With no ids to look for there is no match. A filled list needs just one hit: MinLand is
    // found although Frequency is not.
    EXPECT_FALSE(item.containsAnyItem({}));
    EXPECT_FALSE(group.containsAnyItem({}));
    EXPECT_TRUE(item.containsAnyItem({ItemId::Frequency, ItemId::MinLand}));
    EXPECT_FALSE(item.isInGroup(ItemGroupId::ProjectSettings));
}
} // namespace
