/*
 * Checks that a log window's only child, a code editor, starts empty, refuses typing, fills the
 * window and is painted in fixed colours. Two tests read the component's properties without
 * showing it. The last one hosts it in a test window, sends mouse and key input, and then compares
 * pixels of a screen capture cropped to the log window. All of them reach the editor through
 * editorOf.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Windows/LogWindow/KvLogWindow.h"

namespace
{
using KV::UI::KvLogWindow;

class KvLogWindowTest : public KV::Test::KvUITest
{
protected:
    // Relies on the editor being the first child, and dereferences the cast without a check.
    static juce::CodeEditorComponent& editorOf(KvLogWindow& window)
    {
        return *dynamic_cast<juce::CodeEditorComponent*>(window.getChildComponent(0));
    }
};

TEST_F(KvLogWindowTest, AnEmptyReadOnlyEditorInMonospaceBlackOnWhite)
{
    KvLogWindow window;
    // Fatal, because editorOf needs child 0 to exist.
    ASSERT_EQ(window.getNumChildComponents(), 1);
    auto& editor = editorOf(window);
    EXPECT_EQ(editor.getDocument().getNumCharacters(), 0);
    EXPECT_TRUE(editor.isReadOnly());
    EXPECT_EQ(editor.getFont().getTypefaceName(), "Noto Mono");
    EXPECT_NEAR(editor.getFont().getHeightInPoints(), 11.0f, 1e-3);
    EXPECT_EQ(editor.findColour(juce::CodeEditorComponent::defaultTextColourId), juce::Colour(0xFF000000));
    EXPECT_EQ(editor.findColour(juce::CodeEditorComponent::backgroundColourId), juce::Colour(0xFFFFFFFF));
    EXPECT_EQ(editor.findColour(juce::CodeEditorComponent::lineNumberBackgroundId), juce::Colour(0xFF1B1B1B));
    EXPECT_EQ(editor.findColour(juce::CodeEditorComponent::lineNumberTextId), juce::Colour(0xFF79C4E4));
    EXPECT_EQ(editor.findColour(juce::CodeEditorComponent::highlightColourId), juce::Colour(0xFF79C4E4).withAlpha(0.4f));
}

TEST_F(KvLogWindowTest, TheEditorFillsWhateverSizeTheHostGives)
{
    KvLogWindow window;
    // The 1 x 1 size would show up a margin or a minimum size, and the tall one a fixed aspect
    // ratio.
    for (const auto size : {juce::Point<int>(640, 480), juce::Point<int>(1, 1), juce::Point<int>(300, 900)})
    {
        window.setSize(size.x, size.y);
        EXPECT_EQ(editorOf(window).getBounds(), juce::Rectangle<int>(0, 0, size.x, size.y));
    }
}

// Typing changes nothing, and the page shows white with the line-number
// gutter at its left.
TEST_F(KvLogWindowTest, TypingChangesNothingAndThePageShowsWhite)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KvLogWindow window;
    window.setSize(400, 200);
    KV::Test::KvTestWindow host(window, 400, 200);
    auto& editor = editorOf(window);
    // A click in the middle of the 400 x 200 page, as a user would make before typing.
    KV::Test::clickMouse(editor, {200, 100});
    KV::Test::typeText(editor, "typed\n");
    KV::Test::pressKey(editor, juce::KeyPress(juce::KeyPress::returnKey));
    KV::Test::pressKey(editor, juce::KeyPress(juce::KeyPress::backspaceKey));
    EXPECT_EQ(editor.getDocument().getNumCharacters(), 0);
    EXPECT_EQ(editor.getDocument().getAllContent(), "");

    juce::Image shot;
    // Painting happens some time after the window shows, so the capture is repeated until page and
    // gutter both have their colours. The last capture stays in shot for the checks below.
    // Cropping makes the coordinates relative to the log window, with x = 3 in the gutter and x =
    // 300 on the page.
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] {
        shot = KV::Test::captureRootWindow().getClippedImage(window.getScreenBounds());
        return KV::Test::isNearColour(shot.getPixelAt(300, 150), juce::Colours::white) &&
               KV::Test::isNearColour(shot.getPixelAt(3, 150), juce::Colour(0xFF1B1B1B));
    }, std::chrono::seconds(30))) << "painted";
    EXPECT_TRUE(KV::Test::writeArtefact(shot, "log_window.png").existsAsFile());
    KV_EXPECT_PIXEL(shot, 300, 150, 0xFFFFFFFF);
    KV_EXPECT_PIXEL(shot, 3, 150, 0xFF1B1B1B);
    // The gutter runs the full height (an empty document has no numbered line).
    KV_EXPECT_PIXEL(shot, 3, 3, 0xFF1B1B1B);
    // Rows 3 and 196 lie within four pixels of the top and bottom edges of the 200-pixel height.
    KV_EXPECT_PIXEL(shot, 3, 196, 0xFF1B1B1B);
    // No caret anywhere on the page.
    EXPECT_FALSE(KV::Test::areaHoldsColour(shot, {45, 0, 355, 200}, juce::Colour(0xFF000000), 40));
}
} // namespace
