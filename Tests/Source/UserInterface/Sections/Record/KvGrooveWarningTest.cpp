/*
 * Checks how the groove warning divides its area between icon and text, with the expected offsets
 * and colour read from the registered style rather than written out.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "InterfaceManagement/InterfaceManager.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Appearance/KvIStyle.h"
#include "UserInterface/Sections/Record/KvGrooveWarning.h"

namespace
{
using KvGrooveWarningTest = KV::Test::KvUITest;

const KV::UI::Style::KvIStyle& warningStyle()
{
    return *InterfaceManager().getInterface<KV::UI::Style::KvIStyle>();
}

TEST_F(KvGrooveWarningTest, IconAboveTwoLinesOfText)
{
    KV::UI::KvGrooveWarning warning;
    warning.setSize(80, 80);
    // The icon is 40 px square and centred across the width, (80 - 40) / 2 = 20, with this
    // dimension as its top edge.
    const int d6 = static_cast<int>(warningStyle().getDimension(KV::UI::Style::DimensionId{6}));
    const float d7 = warningStyle().getDimension(KV::UI::Style::DimensionId{7});
    EXPECT_EQ(warning.getIcon().getBounds(), juce::Rectangle<int>(20, d6, 40, 40));
    // The text gets the height left by icon and gap and sits at the bottom.
    const int text_height = static_cast<int>(80.0f - 40.0f - d7);
    EXPECT_EQ(warning.getLabel().getBounds(), juce::Rectangle<int>(0, 80 - text_height, 80, text_height));
    EXPECT_EQ(warning.getLabel().getText(), "Groove needs \nProcessing");
    EXPECT_EQ(warning.getLabel().findColour(juce::Label::textColourId),
              warningStyle().getColour(KV::UI::Style::ColourId{39}));
    // Too low for the text: only the icon is left.
    warning.setSize(80, 30);
    // 30 - 40 is already negative, so the height must stop at 0.
    EXPECT_EQ(warning.getLabel().getHeight(), 0);
}
} // namespace
