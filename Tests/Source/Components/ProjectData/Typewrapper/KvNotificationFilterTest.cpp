/*
 * Asks the notification filter directly whether a client wants a given notification, without any
 * dispatch. A client is reduced to its list of registration entries, and one entry that accepts
 * the domain, the source and the item or group is enough for a yes. The domain comes from the
 * context marker open around the call, so the same item can be accepted through one entry in one
 * scope and through another elsewhere. The second test covers adding and removing clients and the
 * checks that fail on wrong use.
 */
#include "KvProjectDataTestEnvironment.h"

#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Group.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Item.h"
#include "Components/ProjectData/Typewrapper/KvNotificationFilter.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"
#include "Support/KvFailedChecks.h"

#include <gtest/gtest.h>

namespace
{
using namespace KV::Data;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

// Not registered with the dispatcher: the filter is asked directly.
class ProfileClient : public KvIProjectDataChangeNotificationClientBase
{
public:
    explicit ProfileClient(KvNotificationProfile::EntryList entries) : m_entries(std::move(entries)) {}
    void projectDataItemChanged(KvNotificationData::Ptr) override {}
    KvNotificationProfile::EntryList getNotificationRegistrations() override { return m_entries; }
    std::string getClientName() const override { return "ProfileClient"; }

private:
    KvNotificationProfile::EntryList m_entries;
};

struct TestGeneral
{
    // The two markers must enclose the field: members are initialised in the order of declaration,
    // so units is built between them.
    KV_DATA_CLASS_BEGIN(ApplicationGeneralSettings);
    KvProjectDataType<int> units{ItemId::DisplayUnits, 0};
    KV_DATA_CLASS_END(ApplicationGeneralSettings);
};

struct TestApplication
{
    // Encloses TestGeneral in the same way, so ApplicationSettings contains
    // ApplicationGeneralSettings, which contains DisplayUnits.
    KV_DATA_CLASS_BEGIN(ApplicationSettings);
    TestGeneral general;
    KV_DATA_CLASS_END(ApplicationSettings);
};

class KvNotificationFilterTest : public KV::Test::KvProjectDataTestEnvironment
{
protected:
    // Both helpers build the notification at the call, under the marker open at that moment. An
    // item has source Setter unless told otherwise, a group has Assignment.
    static KvNotificationData::Ptr item(ItemId id, ChangeSource source = ChangeSource::Setter)
    {
        return std::make_shared<KvNotificationData_Item>(id, source, ChangeOptions::SendNotification);
    }
    static KvNotificationData::Ptr group(ItemGroupId id)
    {
        return std::make_shared<KvNotificationData_Group>(id, ChangeSource::Assignment, ChangeOptions::SendNotification);
    }
};

TEST_F(KvNotificationFilterTest, SelectsByDomainSourceAndItems)
{
    // Not read below; it is there for the data class markers in it, which place DisplayUnits
    // inside the nested groups.
    const TestApplication application;
    auto by_id = std::make_shared<KvNotificationProfile::Entry>();
    by_id->domain = KvNotificationDomain::ProjectData;
    by_id->enabled_ids = {ItemId::DisplayUnits};
    auto by_group = std::make_shared<KvNotificationProfile::Entry>();
    by_group->domain = KvNotificationDomain::LayoutSettingsDialog;
    by_group->source = ChangeSource::Setter;
    by_group->item_id_groups = {ItemGroupId::ApplicationGeneralSettings};
    ProfileClient client({by_id, by_group});

    KvNotificationFilter filter;
    EXPECT_TRUE(filter.isEnabled(&client, item(ItemId::DisplayUnits)));
    EXPECT_FALSE(filter.isEnabled(&client, item(ItemId::MinLand)));
    // by_id lists a single item, yet it accepts the whole group, since ApplicationSettings
    // contains DisplayUnits one level further down. by_group plays no part: it asks for another
    // domain.
    EXPECT_TRUE(filter.isEnabled(&client, group(ItemGroupId::ApplicationSettings)));
    EXPECT_FALSE(filter.isEnabled(&client, group(ItemGroupId::ProjectSettings)));
    {
        // In this domain only by_group can accept. It wants source Setter and items of
        // ApplicationGeneralSettings, so an Assignment fails on the source and MinLand on the
        // group.
        const KvNotificationChangeInfo dialog(KvNotificationAction::LayoutSettingsDialog_General);
        EXPECT_TRUE(filter.isEnabled(&client, item(ItemId::DisplayUnits)));
        EXPECT_FALSE(filter.isEnabled(&client, item(ItemId::DisplayUnits, ChangeSource::Assignment)));
        EXPECT_FALSE(filter.isEnabled(&client, group(ItemGroupId::ApplicationSettings))) << "source Assignment";
        EXPECT_FALSE(filter.isEnabled(&client, item(ItemId::MinLand)));
    }

    // The source stays unset and then restricts nothing: Assignment from group() and Setter from
    // item() both pass.
    auto any_source_group = std::make_shared<KvNotificationProfile::Entry>();
    any_source_group->domain = KvNotificationDomain::ProjectData;
    any_source_group->item_id_groups = {ItemGroupId::ApplicationGeneralSettings};
    ProfileClient group_client({any_source_group});
    EXPECT_TRUE(filter.isEnabled(&group_client, group(ItemGroupId::ApplicationSettings)));
    EXPECT_TRUE(filter.isEnabled(&group_client, item(ItemId::DisplayUnits)));
    EXPECT_FALSE(filter.isEnabled(&group_client, group(ItemGroupId::ProjectSettings)));

    auto all_but = std::make_shared<KvNotificationProfile::Entry>();
    all_but->domain = KvNotificationDomain::ProjectData;
    all_but->enable_all_ids = true;
    all_but->disabled_ids = {ItemId::MinLand};
    ProfileClient broad({all_but});
    // enable_all_ids accepts an id that is listed nowhere, but disabled_ids takes precedence over
    // it.
    EXPECT_TRUE(filter.isEnabled(&broad, item(ItemId::Frequency)));
    EXPECT_FALSE(filter.isEnabled(&broad, item(ItemId::MinLand)));
}

TEST_F(KvNotificationFilterTest, BookkeepingAndChecks)
{
    ProfileClient client({std::make_shared<KvNotificationProfile::Entry>()});
    KvNotificationFilter filter;
    // Removing a client that was never added has no effect.
    filter.removeClient(&client);
    EXPECT_FALSE(filter.hasClient(&client));
    filter.addClient(&client);
    EXPECT_TRUE(filter.hasClient(&client));
    // The refused second add leaves no extra entry, so the single removal below is enough.
    EXPECT_TRUE(KV::Test::expectFailedCheck(KV::Util::KvAssertionControl::AssertionMode::ThrowException,
                                            [&] { filter.addClient(&client); }));
    filter.removeClient(&client);
    EXPECT_FALSE(filter.hasClient(&client));

    // Disabled ids are given without enable_all_ids, in contrast to all_but above, and doChecks
    // rejects the entry.
    auto inconsistent = std::make_shared<KvNotificationProfile::Entry>();
    inconsistent->disabled_ids = {ItemId::MinLand};
    EXPECT_TRUE(KV::Test::expectFailedCheck(KV::Util::KvAssertionControl::AssertionMode::ThrowException,
                                            [&] { KvNotificationFilter::doChecks(KvNotificationFilterEntry(inconsistent)); }));

    // A client without entries is a failed check, not a plain false.
    ProfileClient empty({});
    EXPECT_TRUE(KV::Test::expectFailedCheck(KV::Util::KvAssertionControl::AssertionMode::ThrowException,
                                            [&] { filter.isEnabled(&empty, item(ItemId::MinLand)); }));
}
} // namespace
