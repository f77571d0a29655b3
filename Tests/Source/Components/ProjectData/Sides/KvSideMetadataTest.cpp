/*
 * Checks the label, sample count and used capacity kept for a side, and the notifications their
 * changes send to a recording client. The client hears what happens during its lifetime, so where
 * it is declared in a test decides which changes count.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Components/ProjectData/Sides/KvSideMetadata.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Item.h"
#include "Source/Components/ProjectData/Typewrapper/KvProjectDataTestEnvironment.h"
#include "Source/Components/ProjectData/Typewrapper/KvRecordingClient.h"

using namespace KV::Data;

namespace
{
class KvSideMetadataTest : public KV::Test::KvProjectDataTestEnvironment
{
};
} // namespace

TEST_F(KvSideMetadataTest, NewAndCopiedRecordsReportNothing)
{
    KV::Test::KvRecordingClient client;
    const KvSideMetadata metadata;
    EXPECT_EQ(metadata.m_side_label.get(), "A");
    EXPECT_EQ(metadata.m_audio_sample_count.get(), 0);
    EXPECT_EQ(metadata.m_used_capacity.get(), 0.0);

    const KvSideMetadata copy(metadata);
    EXPECT_EQ(copy.m_side_label.get(), "A");
    EXPECT_EQ(client.count(), 0u);
}

TEST_F(KvSideMetadataTest, AssignmentReportsEachValueAsAssignment)
{
    KvSideMetadata source;
    source.m_side_label = std::string("C");
    source.m_audio_sample_count = 441000;
    source.m_used_capacity = 0.75;

    KvSideMetadata target;
    // Made after the source is filled, so the three setter changes above stay out of the list
    // compared below.
    KV::Test::KvRecordingClient client;
    target = source;

    EXPECT_EQ(target.m_side_label.get(), "C");
    EXPECT_EQ(target.m_audio_sample_count.get(), 441000);
    EXPECT_EQ(target.m_used_capacity.get(), 0.75);
    // Assignment carries the value over; the default stays A while the value is C.
    EXPECT_EQ(target.m_side_label.getDefault(), "A");

    std::vector<ItemId> reported;
    for (const auto& notification : client.received())
    {
        const auto item = std::dynamic_pointer_cast<KvNotificationData_Item>(notification);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->getSource(), Orlisk::Typewrapper::ChangeSource::Assignment);
        reported.push_back(item->getItemId());
    }
    // Comparing whole vectors fixes the order of the reports too, and a value reported twice would
    // fail.
    EXPECT_EQ(reported, (std::vector<ItemId>{ItemId::SideLabel, ItemId::AudioSampleCount, ItemId::UsedCapacity}));
}
