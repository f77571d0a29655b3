#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Infrastructure/Common/KvCommandIdentifier.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Appearance/KvIStyle.h"
#include "UserInterface/Controls/KvDrawableButton.h"
#include "UserInterface/Controls/KvParameterLabel.h"
#include "UserInterface/Sections/Control/KvTransportControlSection.h"
#include "UserInterface/Sections/Status/KvStatusSection.h"
#include "UserInterface/Windows/ProjectInfo/KvProjectInfoDialog.h"

namespace
{
using KV::UI::Style::ColourId;
using KV::UI::Style::DrawableId;
using KV::UI::Style::FontId;
using KV::UI::Style::KvIStyle;

KvIStyle& styleTables()
{
    return *InterfaceManager().getInterface<KvIStyle>();
}

juce::String describeFont(const juce::Font& font)
{
    return font.getTypefaceName() + " " + font.getTypefaceStyle() + " " + juce::String(font.getHeight());
}

// The font a label is drawn with: the look and feel draws a label left at
// the framework's default font with a font of its own.
::testing::AssertionResult drawsWithTableFont(juce::Label& label, int font)
{
    const auto drawn = label.getLookAndFeel().getLabelFont(label);
    const auto& table = styleTables().getFont(FontId{font});
    if (drawn == table)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "drawn in " << describeFont(drawn) << ", style font " << font << " is "
                                         << describeFont(table);
}

::testing::AssertionResult hasTableColour(juce::Colour actual, int colour)
{
    const auto& table = styleTables().getColour(ColourId{colour});
    if (actual == table)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString(true) << ", style colour " << colour << " is "
                                         << table.toDisplayString(true);
}

juce::Image renderAlone(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, false);
    return image;
}

using KvStyleTablesInUseTest = KV::Test::KvUITest;

// Each transport button, found by the command it triggers, shows the style
// drawable the button table gives it: drawn exactly as a button made from
// that table entry in the same state. The time display is in style font 16.
TEST_F(KvStyleTablesInUseTest, TransportButtonsShowTheirTableIcons)
{
    using Id = KV::UI::KvCommandIdentifier;
    const struct
    {
        Id command;
        int drawable;
    } buttons[] = {{Id::TransportPlayDigitalMaster, 14},   {Id::TransportPlayAnalogPreview, 8},
                   {Id::TransportTogglePlayback, 26},      {Id::TransportSkipToPreviousTrack, 37},
                   {Id::TransportRewind, 34},              {Id::TransportForward, 35},
                   {Id::TransportSkipToNextTrack, 38},     {Id::AnalysisShowScopeView, 33},
                   {Id::AnalysisShowGrooveView, 17},       {Id::ProjectGenerate, 28}};
    KV::UI::KvTransportControlSection bar;
    bar.setBounds(0, 0, 592, 35);
    for (const auto& expected : buttons)
    {
        SCOPED_TRACE(KV::Enum::name(expected.command));
        KV::UI::KvDrawableButton* shown = nullptr;
        for (auto* child : bar.getChildren())
            if (auto* button = dynamic_cast<KV::UI::KvDrawableButton*>(child);
                button != nullptr && button->getCommandID() == static_cast<juce::CommandID>(expected.command))
                shown = button;
        ASSERT_NE(shown, nullptr);
        KV::UI::KvDrawableButton reference;
        reference.setDrawables(styleTables().getDrawable(DrawableId{expected.drawable}), 3);
        reference.setSize(shown->getWidth(), shown->getHeight());
        reference.setEnabled(shown->isEnabled());
        reference.setToggleState(shown->getToggleState(), juce::dontSendNotification);
        const auto actual = renderAlone(*shown);
        const auto wanted = renderAlone(reference);
        EXPECT_EQ(KV::Test::countDifferingPixels(actual, wanted), 0) << "pixels unlike style drawable " << expected.drawable;
    }
    auto& time = *dynamic_cast<juce::Label*>(bar.getChildComponent(0));
    EXPECT_TRUE(drawsWithTableFont(time, 16));
}

// All five labels of the project information dialog are drawn in style font
// 3 in the labels' style colour 24; the five editors write in style font 3 and
// style colour 25.
TEST_F(KvStyleTablesInUseTest, ProjectInfoLabelsAndEditorsUseTheTableFontAndColours)
{
    KV::UI::KvProjectInfoDialog dialog;
    dialog.setSize(500, 450);
    int labels = 0;
    int editors = 0;
    for (auto* child : dialog.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*>(child))
        {
            ++labels;
            EXPECT_TRUE(drawsWithTableFont(*label, 3)) << label->getText();
            EXPECT_TRUE(hasTableColour(label->findColour(juce::Label::textColourId), 24)) << label->getText();
        }
        else if (auto* editor = dynamic_cast<juce::TextEditor*>(child))
        {
            ++editors;
            EXPECT_EQ(editor->getFont(), styleTables().getFont(FontId{3})) << describeFont(editor->getFont());
            EXPECT_TRUE(hasTableColour(editor->findColour(juce::TextEditor::textColourId), 25));
        }
    }
    EXPECT_EQ(labels, 5);
    EXPECT_EQ(editors, 5);
}

// A readout row: name in style font 4, value in font 6 and colour 2, unit in
// font 6 and colour 25; the status bar's four texts in style font 19.
TEST_F(KvStyleTablesInUseTest, ReadoutRowsAndTheStatusBarUseTheTableFontsAndColours)
{
    KV::UI::KvParameterLabel row;
    const struct
    {
        int child;
        int font;
        int colour;
    } parts[] = {{0, 4, 24}, {1, 6, 2}, {2, 6, 25}};
    for (const auto& part : parts)
    {
        auto& label = *dynamic_cast<juce::Label*>(row.getChildComponent(part.child));
        EXPECT_TRUE(drawsWithTableFont(label, part.font)) << "child " << part.child;
        EXPECT_TRUE(hasTableColour(label.findColour(juce::Label::textColourId), part.colour)) << "child " << part.child;
    }

    KV::UI::KvStatusSection status;
    for (auto* label : {&status.statusLabel(), &status.audioFormatLabel(), &status.projectSizeLabel(),
                        &status.diskSpaceLabel()})
        EXPECT_TRUE(drawsWithTableFont(*label, 19)) << label->getText();
}
} // namespace
