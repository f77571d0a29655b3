/*
 * Checks the metadata record of a project: its starting values and ids, copying from another
 * record, and text outside ASCII. Copying is watched on two channels: a recording client sees the
 * change notifications, and a message counter sees the posted message, which arrives only once the
 * message loop is pumped.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Components/ProjectData/Metadata/KvProjectMetadata.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Group.h"
#include "Source/Components/ProjectData/KvProjectDataTestSupport.h"
#include "Source/Components/ProjectData/Typewrapper/KvRecordingClient.h"

using namespace KV::Data;

namespace
{
class KvProjectMetadataTest : public KV::Test::KvProjectDataTestFixture
{
};

// The version nibble of a uuid in its 32-digit form.
char uuidVersion(const KV::Util::KvUuid& id)
{
    // Eight and four digits come before the version, so it is at index 12; in the form with dashes
    // it would be at 14.
    return static_cast<char>(id.toString()[12]);
}

// Sets the six texts and leaves the two ids, which already differ between any two records. All
// eight values then differ from those of a new record.
void fill(KvProjectMetadata& metadata)
{
    metadata.m_project_title = std::string("Title");
    metadata.m_project_number = std::string("No. 7");
    metadata.m_project_artist = std::string("Artist");
    metadata.m_project_client = std::string("Client");
    metadata.m_project_comments = std::string("Line one\nline two");
    metadata.m_project_preset_title = std::string("Preset");
}

int groupNotifications(const KV::Test::KvRecordingClient& client, ItemGroupId group)
{
    int count = 0;
    // Notifications of another kind give a null pointer in the cast and are passed over.
    for (const auto& notification : client.received())
        if (const auto as_group = std::dynamic_pointer_cast<KvNotificationData_Group>(notification))
            count += as_group->getGroupId() == group ? 1 : 0;
    return count;
}
} // namespace

TEST_F(KvProjectMetadataTest, NewRecordHasDefaultTitleAndTwoRandomIds)
{
    const KvProjectMetadata metadata;
    EXPECT_EQ(metadata.getTitle(), "New Project");
    // The title shown at the start is a set value; the item's own default stays empty.
    EXPECT_EQ(metadata.m_project_title.getDefault(), "");
    for (const auto* text : {&metadata.m_project_number, &metadata.m_project_artist, &metadata.m_project_client,
                             &metadata.m_project_comments, &metadata.m_project_preset_title})
        EXPECT_EQ(text->get(), "");

    const auto id = metadata.m_project_id.get();
    const auto preset_id = metadata.m_project_preset_id.get();
    EXPECT_NE(id, preset_id);
    EXPECT_FALSE(id.isNull());
    EXPECT_EQ(uuidVersion(id), '4');
    EXPECT_EQ(uuidVersion(preset_id), '4');

    const KvProjectMetadata second;
    EXPECT_NE(second.m_project_id.get(), id);
    EXPECT_NE(second.m_project_preset_id.get(), preset_id);
}

TEST_F(KvProjectMetadataTest, AssignFromTakesEveryValueAsOneGroupChange)
{
    KvProjectMetadata source;
    fill(source);
    KvProjectMetadata target;

    // Made after both records are ready, so it sees only what the assignment sends. Eight values
    // change, yet one notification in total may arrive.
    KV::Test::KvRecordingClient client;
    target.assignFrom(source, true);
    EXPECT_EQ(groupNotifications(client, ItemGroupId::ProjectMetadata), 1);
    EXPECT_EQ(client.count(), 1u);

    EXPECT_EQ(target.m_project_id.get(), source.m_project_id.get());
    EXPECT_EQ(target.m_project_preset_id.get(), source.m_project_preset_id.get());
    EXPECT_EQ(target.getTitle(), "Title");
    EXPECT_EQ(target.m_project_number.get(), "No. 7");
    EXPECT_EQ(target.m_project_artist.get(), "Artist");
    EXPECT_EQ(target.m_project_client.get(), "Client");
    EXPECT_EQ(target.m_project_comments.get(), "Line one\nline two");
    EXPECT_EQ(target.m_project_preset_title.get(), "Preset");
    // The values are copied, but the item keeps its own identity.
    EXPECT_EQ(target.m_project_id.getItemId(), ItemId::ProjectId);
}

// Posted once per call, also when nothing changes; never when silent.
TEST_F(KvProjectMetadataTest, AssignFromPostsTheMessageUnlessSilent)
{
    KV::Test::KvMetadataMessageCounter messages;
    KvProjectMetadata source;
    KvProjectMetadata target;

    target.assignFrom(source, true);
    target.assignFrom(source, false);
    // Assigning a record to itself changes nothing, and the call that is not silent still has to
    // post.
    target.assignFrom(target, true);
    target.assignFrom(target, false);
    // Messages arrive in the order they were posted: a silent call's message
    // would have come before the second one.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&messages] { return messages.count() >= 2; }));
    EXPECT_EQ(messages.count(), 2);
}

TEST_F(KvProjectMetadataTest, TitleKeepsNonAsciiCharacters)
{
    KvProjectMetadata metadata;
    // The wrapper tells JUCE that the bytes are UTF-8. The literal is split after \x9c because the
    // letters "be" would otherwise be read as more hex digits.
    const juce::String title = juce::CharPointer_UTF8("\xc3\x9c" "ber Caf\xc3\xa9 \xe2\x80\x93 \xe6\x9d\xb1\xe4\xba\xac");
    metadata.m_project_title = title.toStdString();
    EXPECT_EQ(metadata.m_project_title.get(), "\xc3\x9c" "ber Caf\xc3\xa9 \xe2\x80\x93 \xe6\x9d\xb1\xe4\xba\xac");
    EXPECT_EQ(metadata.getTitle(), title);
    // Counts characters, not bytes: 4 + 1 + 4 + 1 + 1 + 1 + 2 = 14, while the UTF-8 text takes 22
    // bytes.
    EXPECT_EQ(metadata.getTitle().length(), 14);
}
