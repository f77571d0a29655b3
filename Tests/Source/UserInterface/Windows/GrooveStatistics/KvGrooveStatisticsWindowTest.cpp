/*
 * Builds the groove statistics window and checks it in three stages: size and table columns, one
 * cell painted through the table's model into an image, and a snapshot of the whole window. The
 * cell stage fixes the frame's exact place, and the snapshot stage reuses that offset with the
 * header and row heights the table reports.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Windows/GrooveStatistics/KvGrooveStatisticsWindow.h"

namespace
{
using KvGrooveStatisticsWindowTest = KV::Test::KvUITest;

TEST_F(KvGrooveStatisticsWindowTest, FourColumnsOverFiveEmptyFramedRowsThatFollowTheWindowSize)
{
    KV::UI::KvGrooveStatisticsWindow window;
    EXPECT_EQ(window.getWidth(), 600);
    EXPECT_EQ(window.getHeight(), 400);
    EXPECT_TRUE(window.dialogShouldClose());

    auto& table = window.getTable();
    auto& header = table.getHeader();
    ASSERT_EQ(header.getNumColumns(true), 4);
    const char* names[] = {"Parameter", "Min", "Max", "Avg"};
    for (int index = 0; index < 4; ++index)
    {
        const int id = header.getColumnIdOfIndex(index, true);
        // Column ids count from 1 while the visible index counts from 0.
        EXPECT_EQ(id, index + 1);
        EXPECT_EQ(header.getColumnName(id), names[index]);
        EXPECT_EQ(header.getColumnWidth(id), 180);
    }
    ASSERT_NE(table.getModel(), nullptr);
    EXPECT_EQ(table.getModel()->getNumRows(), 5);

    window.setSize(800, 700);
    EXPECT_EQ(table.getBounds(), juce::Rectangle<int>(0, 0, 800, 700));

    // Each cell: black, with a grey frame one pixel in; no text.
    juce::Image cell(juce::Image::ARGB, 180, 22, true);
    {
        // The graphics context ends with this block, before the pixels are read.
        juce::Graphics g(cell);
        table.getModel()->paintCell(g, 0, 1, 180, 22, false);
    }
    KV_EXPECT_PIXEL(cell, 0, 0, 0xFF000000);
    KV_EXPECT_PIXEL(cell, 1, 1, 0xFF808080);
    KV_EXPECT_PIXEL(cell, 90, 1, 0xFF808080);
    // The frame's far sides: 178 is 180 - 2 and 20 is 22 - 2.
    KV_EXPECT_PIXEL(cell, 178, 11, 0xFF808080);
    KV_EXPECT_PIXEL(cell, 90, 20, 0xFF808080);
    // Samples x from 3 to 171 and y from 3 to 18, inside the frame.
    for (int x = 3; x < 177; x += 7)
        for (int y = 3; y < 19; y += 3)
            KV_EXPECT_PIXEL(cell, x, y, 0xFF000000);

    // Drawn as a whole: five framed rows below the header, nothing below them.
    const juce::Image shot = window.createComponentSnapshot(window.getLocalBounds(), true, 1.0f);
    const int header_height = header.getHeight();
    const int row_height = table.getRowHeight();
    for (int row = 0; row < 5; ++row)
    {
        const int y = header_height + row * row_height;
        KV_EXPECT_PIXEL(shot, 90, y + row_height / 2, 0xFF000000) << " row " << row;
        KV_EXPECT_PIXEL(shot, 90, y + 1, 0xFF808080) << " row " << row;
    }
    // One pixel below where a sixth row would start, the offset at which each real row shows its
    // frame.
    const juce::Colour below = shot.getPixelAt(90, header_height + 5 * row_height + 1);
    EXPECT_FALSE(KV::Test::isNearColour(below, juce::Colour(0xFF808080))) << "no sixth row";
}
} // namespace
