/*
 * Checks the row of a lead-in or lead-out marker without any project or window. Each case builds
 * the tree item by hand, makes the row component from it and reads back the labels, the mouse
 * handling and the column positions.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentMarker.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemMarker.h"

namespace
{
using KvTracksMarkerRowTest = KV::Test::KvUITest;

TEST_F(KvTracksMarkerRowTest, AMarkerRowShowsItsKindAndTimesAndTakesNoClicks)
{
    // Marker positions are in samples, so the expected texts hold only at this rate: 88200 / 44100
    // is 2 s, 441000 / 44100 is 10 s and 4410 / 44100 is 0.1 s, shown as 00:00.100.
    KV::Audio::KvSampleRateHandler::setSampleRate(44100.0);
    const std::tuple<KvMarkerType, int, int, const char*, const char*, const char*> cases[] = {
        {KvMarkerType::LeadIn, 0, 88200, "Lead In", "00:00.000", "00:02.000"},
        {KvMarkerType::LeadOut, 441000, 4410, "Lead Out", "00:10.000", "00:00.100"}};
    for (const auto& [type, start, count, name, start_text, count_text] : cases)
    {
        KV::UI::KvTracksTreeViewItemMarker item({type, start, count}, 1);
        EXPECT_EQ(item.getItemHeight(), 25);
        EXPECT_TRUE(item.isReadOnly());
        EXPECT_EQ(item.getSideIndex(), 1);
        // A marker lies on a side but is no track, so it answers -1 here.
        EXPECT_EQ(item.getTrackIndex(), -1);
        EXPECT_FALSE(item.mightContainSubItems());
        KV::UI::KvTracksTreeViewComponentMarker row(item);
        row.setSize(400, 25);
        EXPECT_EQ(row.typeLabel().getText(), name);
        EXPECT_EQ(row.startLabel().getText(), start_text);
        EXPECT_EQ(row.durationLabel().getText(), count_text);
        bool self = true;
        bool children = true;
        row.getInterceptsMouseClicks(self, children);
        EXPECT_FALSE(self);
        EXPECT_FALSE(children);
        // The time columns line up with the track rows': same widths and gaps.
        EXPECT_EQ(row.durationLabel().getRight(), 400 - 5);
        EXPECT_EQ(row.startLabel().getRight(), row.durationLabel().getX() - 5);
        EXPECT_EQ(row.typeLabel().getRight(), row.startLabel().getX() - 10);
    }
}
} // namespace
