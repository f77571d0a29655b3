/*
 * Checks that a label fills its child labels from the project data, lays them out by its own size
 * and by which texts are empty, and opens a dialog on a double-click. The tests write metadata
 * under the project lock, then make the label reread it by a direct update, a posted message or a
 * state entry. Writing alone does not refresh the label, so each expectation depends on which
 * trigger came before it. Posted messages and dialogs need the message loop pumped before their
 * effect can be seen.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

#include "Main/MainComponent/MainComponent.h"
#include "Support/KvLogCapture.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Appearance/KvIStyle.h"
#include "UserInterface/Sections/Record/KvSideInfoLabel.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Source/UserInterface/Sections/Record/KvRecordTestSupport.h"

namespace
{
using KV::UI::KvSideInfoLabel;
using KvSideInfoLabelTest = KV::Test::KvUITest;

// Needs a KvIStyle already registered with the InterfaceManager, because the result is
// dereferenced at once.
const KV::UI::Style::KvIStyle& style()
{
    return *InterfaceManager().getInterface<KV::UI::Style::KvIStyle>();
}

// Compares typeface name, style and exact height only, so fonts that differ in kerning or
// horizontal scale still count as the same.
bool sameFont(const juce::Font& a, const juce::Font& b)
{
    return a.getTypefaceName() == b.getTypefaceName() && a.getTypefaceStyle() == b.getTypefaceStyle()
           && a.getHeight() == b.getHeight();
}

// Title, artist and number go to the project, while the capacity, a fraction where 1.0 is full,
// goes to the current side. If the write lock is not obtained, the assertion inside editProject
// fails the test but returns only from editProject, so the caller goes on with the old metadata.
void setMetadata(const std::string& title, const std::string& artist, const std::string& number, double capacity)
{
    KV::Test::editProject(
        [&](const KV::ProjectHandling::KvProjectDataAccess& access)
        {
            auto& metadata = access.getProjectData().getMetadataRef();
            metadata.m_project_title = title;
            metadata.m_project_artist = artist;
            metadata.m_project_number = number;
            access.getCurrentSide().getMetadataRef().m_used_capacity = capacity;
        });
}

TEST_F(KvSideInfoLabelTest, TextsComeFromTheProjectAndTheSide)
{
    KvSideInfoLabel label;
    label.setSize(200, 200);
    // The ties pin rounding to the even neighbour: 12.5 gives 12 and 37.5 gives 38. 0.57 rules out
    // truncation, since 0.57 * 100 falls just below 57 in double and would show 56%.
    const struct
    {
        double capacity;
        const char* usage;
    } cases[] = {{0.0, "0%"}, {0.125, "12%"}, {0.375, "38%"}, {1.0, "100%"}, {0.57, "57%"}};
    for (const auto& c : cases)
    {
        setMetadata("Night Drive", "The Lathes", "KV-001", c.capacity);
        label.update();
        EXPECT_EQ(label.getUsageLabel().getText(), c.usage) << c.capacity;
    }
    EXPECT_EQ(label.getTitleLabel().getText(), "Night Drive");
    EXPECT_EQ(label.getArtistLabel().getText(), "The Lathes");
    EXPECT_EQ(label.getNumberLabel().getText(), "KV-001");
    EXPECT_EQ(label.getSideLabel().getText(), "SIDE A");

    // Metadata changes arrive by message 26 and by entering DiscLayout.
    setMetadata("Ünïcode Tïtle", "", "", 0.5);
    KV::Messaging::KvMessageHandler::postMessageAsync(new KvSideInfoLabel::ProjectMetadataChangedMessage());
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return label.getUsageLabel().getText() == "50%"; }));
    // The literal holds UTF-8 bytes, so it must be decoded explicitly to compare equal to the
    // label's text.
    EXPECT_EQ(label.getTitleLabel().getText(), juce::String::fromUTF8("Ünïcode Tïtle"));
    setMetadata("Night Drive", "", "", 0.25);
    // Entering another state must not refresh: the project already holds 0.25, yet the label keeps
    // 50% until DiscLayout is entered.
    label.StateEntry(StateMachineClient::StateId::GrooveProcessing, nullptr);
    EXPECT_EQ(label.getUsageLabel().getText(), "50%");
    label.StateEntry(StateMachineClient::StateId::DiscLayout, nullptr);
    EXPECT_EQ(label.getUsageLabel().getText(), "25%");

    // The project data busy: the old texts stay.
    setMetadata("Other", "Someone", "", 0.75);
    {
        KV::Test::KvProjectDataLockHolder holder(KV::ProjectHandling::AccessType::Write);
        ASSERT_TRUE(holder.isHeld());
        label.update();
        EXPECT_EQ(label.getTitleLabel().getText(), "Night Drive");
        EXPECT_EQ(label.getUsageLabel().getText(), "25%");
    }
}

// The title font by width, and the two layouts: side and usage share the
// middle row while artist or number have text, else they take the bottom rows.
TEST_F(KvSideInfoLabelTest, LayoutFollowsWidthAndContents)
{
    KvSideInfoLabel label;
    const struct
    {
        int width;
        int font;
    } widths[] = {{251, 0}, {250, 1}, {201, 1}, {200, 2}};
    // Resizing alone must choose the font, as update is not called here. Font 0 applies above 250,
    // font 1 from 201 to 250, and font 2 at 200.
    for (const auto& w : widths)
    {
        label.setSize(w.width, w.width);
        EXPECT_TRUE(sameFont(label.getTitleLabel().getFont(), style().getFont(KV::UI::Style::FontId{w.font})))
            << w.width;
    }

    const int d4 = static_cast<int>(style().getDimension(KV::UI::Style::DimensionId{4}));
    const int d7 = static_cast<int>(style().getDimension(KV::UI::Style::DimensionId{7}));
    // An artist without a number is enough to select the shared middle row.
    setMetadata("Night Drive", "The Lathes", "", 0.5);
    label.setSize(240, 240);
    label.update();
    // Rows are a quarter of the height, 240 / 4 = 60, and the middle one starts at (240 - 60) / 2
    // = 90. Side and usage get half the width each.
    EXPECT_EQ(label.getSideLabel().getBounds(), juce::Rectangle<int>(0, 90, 120, 60));
    EXPECT_EQ(label.getUsageLabel().getBounds(), juce::Rectangle<int>(120, 90, 120, 60));
    EXPECT_EQ(label.getArtistLabel().getBounds(), juce::Rectangle<int>(0, 240 - 60 - d4, 240, 60));
    EXPECT_EQ(label.getNumberLabel().getBounds(), juce::Rectangle<int>(0, 240 - 60 - d7, 240, 60));
    // Title: the square inscribed in the circle, 2.5 font heights high, in the upper half.
    const float title_height = 2.5f * style().getFont(KV::UI::Style::FontId{1}).getHeight();
    // The square's side is 120 * 1.41421356 = 169.7, so the width truncates to 169 and x is (240 -
    // 169.7) / 2 = 35.1, truncated to 35. Each value is cast only after the full calculation;
    // rounding the side first could shift the results by a pixel.
    EXPECT_EQ(label.getTitleLabel().getBounds(),
              juce::Rectangle<int>(static_cast<int>((240 - 120 * 1.41421356) / 2), static_cast<int>((120 - title_height) / 2),
                                   static_cast<int>(120 * 1.41421356), static_cast<int>(title_height)));

    setMetadata("Night Drive", "", "", 0.5);
    // The size stays at 240, so update itself has to redo the layout when the texts become empty.
    label.update();
    EXPECT_EQ(label.getSideLabel().getBounds(), juce::Rectangle<int>(0, 240 - 60 - d4, 240, 60));
    EXPECT_EQ(label.getUsageLabel().getBounds(), juce::Rectangle<int>(0, 240 - 60 - d7, 240, 60));
    for (const juce::Label* child : {&label.getSideLabel(), &label.getTitleLabel(), &label.getArtistLabel()})
    {
        EXPECT_EQ(child->getJustificationType(), juce::Justification::centred);
        // Both flags start true so that the false values can only come from the call. Clicks on
        // these labels therefore pass through to the parent.
        bool self = true;
        bool children = true;
        child->getInterceptsMouseClicks(self, children);
        EXPECT_FALSE(self);
        EXPECT_FALSE(children);
    }
}

// A real double-click on the title text runs ProjectInfo, whose dialog
// opens without holding the test.
TEST_F(KvSideInfoLabelTest, DoubleClickOpensTheProjectInformation)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::Main::MainComponent main_component;
    setMetadata("Night Drive", "The Lathes", "KV-001", 0.5);
    KvSideInfoLabel label;
    label.setSize(240, 240);
    // Declared after the label it shows, so the window is destroyed first.
    KV::Test::KvTestWindow window(label, 240, 240);
    KV::Test::KvLogCapture log;
    // The title's bounds are relative to its parent, so the click is aimed at the label and not at
    // the title.
    KV::Test::clickMouse(label, label.getTitleLabel().getBounds().getCentre());
    EXPECT_EQ(log.count("Executing command ProjectInfo"), 0) << "a single click does nothing";
    KV::Test::doubleClickMouse(label, label.getTitleLabel().getBounds().getCentre());
    EXPECT_EQ(log.count("Executing command ProjectInfo"), 1);
    // Set inside the polling lambda, so it is valid only once the wait has succeeded.
    juce::DocumentWindow* dialog = nullptr;
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return (dialog = KV::Test::findDialogWindow("Project Info")) != nullptr; }));
    dialog->exitModalState(0);
    // Closing finishes through the message loop, so wait until the window is gone to keep it from
    // outliving the test. The dialog pointer must not be used after this.
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findDialogWindow("Project Info") == nullptr; }));
}

} // namespace
