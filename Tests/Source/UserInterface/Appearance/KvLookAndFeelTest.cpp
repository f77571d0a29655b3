/*
 * Compares the application's look and feel with expected texts, sizes, fonts and pixels. The first
 * two tests call the text formatting functions directly and need no fixture. The others reach the
 * look and feel through a UI fixture and work out many expected sizes from the same style fonts it
 * uses, so they check the arithmetic around a text rather than fixed widths. The paint tests call
 * one drawing method on a black image, let the drawing context end, and then probe single pixels
 * or the glyphs that were drawn.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>
#include <vector>

#include "InterfaceManagement/InterfaceManager.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvLogCapture.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Appearance/KvLookAndFeel.h"
#include "UserInterface/Controls/KvValueLabel.h"

namespace
{
using KV::UI::formatShortcutText;
using KV::UI::formatTooltipText;

// Held as ModifierKeys objects, so two of them are combined through their raw flags, as in the
// Ctrl+Shift row below.
const juce::ModifierKeys ctrl = juce::ModifierKeys::ctrlModifier;
const juce::ModifierKeys shift = juce::ModifierKeys::shiftModifier;
const juce::ModifierKeys alt = juce::ModifierKeys::altModifier;

// Menu shortcut texts from JUCE's own key descriptions on Linux.
TEST(KvLookAndFeelTextTest, ShortcutTextsAreShortenedFromJucesKeyDescriptions)
{
    // The rows below feed JUCE's own descriptions to the formatter, so this stops the test early,
    // with a clear reason, if JUCE words them differently.
    ASSERT_EQ(juce::KeyPress('n', ctrl, 0).getTextDescription(), "ctrl + N") << "JUCE's Linux key text";
    const struct
    {
        juce::KeyPress key;
        // Modifiers and key names are capitalised, the spaces around the joining plus go, and
        // "cursor" is dropped from arrow keys. The '+' key shows that a plus which is itself the
        // key must survive: "ctrl + +" becomes "Ctrl++".
        const char* shown;
    } rows[] = {
        {juce::KeyPress('n', ctrl, 0), "Ctrl+N"},
        {juce::KeyPress('s', juce::ModifierKeys(ctrl.getRawFlags() | shift.getRawFlags()), 0), "Ctrl+Shift+S"},
        {juce::KeyPress(juce::KeyPress::rightKey, alt, 0), "Alt+Right"},
        {juce::KeyPress(juce::KeyPress::upKey, shift, 0), "Shift+Up"},
        {juce::KeyPress(juce::KeyPress::leftKey, shift, 0), "Shift+Left"},
        {juce::KeyPress(juce::KeyPress::downKey), "Down"},
        {juce::KeyPress(juce::KeyPress::spaceKey), "Space"},
        {juce::KeyPress(juce::KeyPress::returnKey), "Return"},
        {juce::KeyPress(juce::KeyPress::backspaceKey, ctrl, 0), "Ctrl+Backspace"},
        {juce::KeyPress(juce::KeyPress::escapeKey), "Escape"},
        {juce::KeyPress(juce::KeyPress::pageDownKey, shift, 0), "Shift+Page Down"},
        {juce::KeyPress(juce::KeyPress::endKey), "End"},
        {juce::KeyPress(juce::KeyPress::deleteKey, juce::ModifierKeys(ctrl.getRawFlags() | alt.getRawFlags()), 0),
         "Ctrl+Alt+Delete"},
        {juce::KeyPress(',', ctrl, 0), "Ctrl+,"},
        {juce::KeyPress('+', ctrl, 0), "Ctrl++"},
        {juce::KeyPress('-', ctrl, 0), "Ctrl+-"},
        {juce::KeyPress('\\'), "\\"},
        {juce::KeyPress(juce::KeyPress::F1Key), "F1"},
        {juce::KeyPress('g'), "G"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(formatShortcutText(row.key.getTextDescription()), juce::String(row.shown))
            << row.key.getTextDescription();
    // The one-character form loses its wrapper but keeps its case: x stays x, whereas the key
    // description of 'g' above gives G.
    EXPECT_EQ(formatShortcutText("shortcut: 'x'"), "x");
}

// Tooltips as the framework builds them for a command-bound button: the
// description, then " [shortcut: 'x']" for a one-character key, else " [key]".
TEST(KvLookAndFeelTextTest, TooltipsShowTheShortcutInParenthesesAndKeepTheDescription)
{
    // Made from its code point, which keeps the source independent of the file's encoding. In the
    // rows below the ellipsis before a shortcut disappears: the description ends in "Zoom in" and
    // the parentheses follow.
    const juce::String ellipsis = juce::String::charToString(0x2026);
    const struct
    {
        juce::String tooltip;
        // Shortening may touch the bracketed part alone. "Move the cursor left [cursor left]"
        // shows why: the same words stay in the description and become "Left" in the parentheses.
        // Without a bracket the text comes back as it was.
        const char* shown;
    } rows[] = {
        {"Zoom in" + ellipsis + " [shortcut: '+']", "Zoom in (+)"},
        {"Open" + ellipsis + " [" + juce::KeyPress('o', ctrl, 0).getTextDescription() + "]", "Open (Ctrl+O)"},
        {"Play [shortcut: 'p']", "Play (p)"},
        {"Play / Pause [" + juce::KeyPress(juce::KeyPress::spaceKey).getTextDescription() + "]",
         "Play / Pause (Space)"},
        {"Next [" + juce::KeyPress(juce::KeyPress::rightKey, alt, 0).getTextDescription() + "]", "Next (Alt+Right)"},
        {"Add Tracks" + ellipsis + " [ctrl + T]", "Add Tracks (Ctrl+T)"},
        {"Add Side", "Add Side"},
        // Key names inside words of the description stay as written.
        {"Get Support", "Get Support"},
        {"Show groups", "Show groups"},
        {"Set up the record", "Set up the record"},
        {"Move the cursor left [" + juce::KeyPress(juce::KeyPress::leftKey).getTextDescription() + "]",
         "Move the cursor left (Left)"},
        {"Set up the record [shift + cursor up]", "Set up the record (Shift+Up)"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(formatTooltipText(row.tooltip), juce::String::fromUTF8(row.shown)) << row.tooltip;
}

// Gives the tests the look and feel held by the base fixture and the style's fonts by number, so
// that expected sizes follow the fonts in use.
class KvLookAndFeelTest : public KV::Test::KvUITest
{
protected:
    KV::UI::KvLookAndFeel& lnf() { return m_components.lookAndFeel(); }
    const juce::Font& styleFont(int id) const
    {
        return InterfaceManager().getInterface<KV::UI::Style::KvIStyle>()->getFont(KV::UI::Style::FontId{id});
    }

    // The formatted tooltip laid out as the look and feel says: style font 20,
    // balanced lines within 300 pixels.
    juce::Point<int> tooltipSize(const juce::String& text) const
    {
        // Measures the formatted text, since that is what gets drawn: "Zoom in [shortcut: '+']"
        // has to be sized as "Zoom in (+)".
        juce::AttributedString string;
        string.append(formatTooltipText(text), styleFont(20), juce::Colours::black);
        juce::TextLayout layout;
        layout.createLayoutWithBalancedLineLengths(string, 300.0f);
        // The fractions are cut before the margins are added: a layout of 80.7 by 15.2 gives 92 by
        // 23. Rounding up, or adding first and rounding after, could differ by a pixel from the
        // bounds under test.
        return {static_cast<int>(layout.getWidth()) + 12, static_cast<int>(layout.getHeight()) + 8};
    }
};

// The tip keeps 5 pixels from the pointer when it goes left, above, or below in the upper half,
// and 15 when it goes right, or below in the lower half.
TEST_F(KvLookAndFeelTest, TooltipBoundsFollowTheirThreeBranches)
{
    const juce::String tip = "Zoom in [shortcut: '+']";
    const auto size = tooltipSize(tip);
    const int w = size.x, h = size.y;
    // The halves meet at y = 540, so the rows at 300 and 5 fall in the upper one and those at 700
    // and 1075 in the lower one.
    const juce::Rectangle<int> parent(0, 0, 1920, 1080);
    const struct
    {
        const char* branch;
        juce::Point<int> at;
        // Each fallback follows from a lack of room. At y = 5 a tip above would start at 5 - h -
        // 5, which is negative, so it goes to 5 + 5 = 10. At x = 1915 a tip on the right would
        // start at 1930, past the parent's width of 1920, so it goes left.
        juce::Rectangle<int> expected;
    } rows[] = {
        {"upper half: left of and above", {500, 300}, {500 - w - 5, 300 - h - 5, w, h}},
        {"upper half near the top: left of and below", {500, 5}, {500 - w - 5, 10, w, h}},
        {"lower half with room: right of and below", {500, 700}, {515, 715, w, h}},
        {"lower right corner: left of and above", {1915, 1075}, {1915 - w - 5, 1075 - h - 5, w, h}},
        {"lower left corner: right of and above", {5, 1075}, {20, 1075 - h - 5, w, h}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(lnf().getTooltipBounds(tip, row.at, parent), row.expected) << row.branch;
}

TEST_F(KvLookAndFeelTest, PopupItemsAskForTheirIdealSizes)
{
    int width = 0, height = 0;
    // A separator's height is a tenth of the standard height, cut to an integer: 24 / 10 gives 2.
    // With no standard height it falls back to 10.
    lnf().getIdealPopupMenuItemSizeWithOptions({}, true, 24, width, height, juce::PopupMenu::Options());
    EXPECT_EQ(juce::Point<int>(width, height), juce::Point<int>(50, 2)) << "separator, standard height 24";
    lnf().getIdealPopupMenuItemSizeWithOptions({}, true, 0, width, height, juce::PopupMenu::Options());
    EXPECT_EQ(juce::Point<int>(width, height), juce::Point<int>(50, 10)) << "separator, no standard height";

    // The row height without a standard height: the font height times 1.3, rounded to the nearest
    // integer, plus 3. A font 15 high would give 19.5, rounded to 20, and so 23.
    const int row_height = static_cast<int>(std::nearbyint(styleFont(21).getHeight() * 1.3)) + 3;
    // With a minimum width and no menu bar as the target, the expected width is a plain number
    // that contains no measure of the text.
    lnf().getIdealPopupMenuItemSizeWithOptions("Anything at all", false, 0, width, height,
                                              juce::PopupMenu::Options().withMinimumWidth(200));
    EXPECT_EQ(juce::Point<int>(width, height), juce::Point<int>(156, row_height)) << "combo box, minimum 200";

    // The minimum width is the same 200 as before. Naming a menu bar as the target component is
    // what switches the width to the measured text.
    juce::MenuBarComponent bar;
    lnf().getIdealPopupMenuItemSizeWithOptions("Open", false, 0, width, height,
                                              juce::PopupMenu::Options().withTargetComponent(&bar).withMinimumWidth(200));
    EXPECT_EQ(width, styleFont(21).getStringWidth("Open") + 2 * row_height) << "menu bar: text width + 2 heights";
    lnf().getIdealPopupMenuItemSizeWithOptions("Open", false, 22, width, height, juce::PopupMenu::Options());
    EXPECT_EQ(height, 25) << "a standard height is kept, plus 3";
}

TEST_F(KvLookAndFeelTest, AlertButtonsStandAtTheRightWithTheSecondOfThreeApart)
{
    const struct
    {
        int buttons;
        // Distances from the box's right edge to each button's left edge. With buttons 80 wide,
        // three of them leave 10 pixels at the right edge, 10 between the first and the third, and
        // 180 to 217, a gap of 37, before the second, which stands furthest left.
        std::vector<int> offsets_from_right;
    } rows[] = {{1, {90}}, {2, {90, 180}}, {3, {90, 297, 180}}};
    for (const auto& row : rows)
    {
        // The qualified call bypasses the override and yields the framework's own box, whose size
        // is the base for the growth checked below. Both calls hand over a raw pointer that the
        // test then owns.
        std::unique_ptr<juce::AlertWindow> plain(lnf().juce::LookAndFeel_V2::createAlertWindow(
            "Title", "A message", "One", "Two", "Three", juce::MessageBoxIconType::NoIcon, row.buttons, nullptr));
        std::unique_ptr<juce::AlertWindow> alert(lnf().createAlertWindow(
            "Title", "A message", "One", "Two", "Three", juce::MessageBoxIconType::NoIcon, row.buttons, nullptr));
        const int w = alert->getWidth(), h = alert->getHeight();
        // The product is cut, not rounded: a plain width of 405 would give 445.5 and so 445.
        EXPECT_EQ(w, static_cast<int>(plain->getWidth() * 1.1)) << row.buttons << " buttons: grown by a tenth";
        EXPECT_EQ(h, static_cast<int>(plain->getHeight() * 1.1)) << row.buttons << " buttons";
        std::vector<juce::Rectangle<int>> bounds;
        // The box may have children of other kinds, so the cast picks out the buttons. They are
        // matched with the offsets by index, in child order.
        for (auto* child : alert->getChildren())
            if (dynamic_cast<juce::TextButton*>(child) != nullptr)
                bounds.push_back(child->getBounds());
        // Must stop the test on a mismatch, because the loop below indexes both vectors with one
        // counter.
        ASSERT_EQ(bounds.size(), row.offsets_from_right.size());
        for (std::size_t i = 0; i < bounds.size(); ++i)
            EXPECT_EQ(bounds[i], juce::Rectangle<int>(w - row.offsets_from_right[i], h - 35, 80, 25))
                << row.buttons << " buttons, button " << i + 1;
    }
}

// Every message box is centred on the window it belongs to, but stays on the
// screen with all its buttons, wherever that window stands: one grown after
// it was placed ran past the screen's edge and cut its first button off.
TEST_F(KvLookAndFeelTest, AnAlertStaysOnTheScreenWithItsButtonsWhereverItsWindowStands)
{
    // The user area leaves out space that the desktop keeps for itself, such as a taskbar, so it
    // can be smaller than the display.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    juce::Component window;
    window.setSize(300, 200);
    // On the desktop the window has a screen position of its own, which the alert's position is
    // compared with.
    window.addToDesktop(0);
    // In the corners the centre lies 20 pixels inside the area, so a window of 300 by 200 hangs
    // over the edge: at the top left it starts 130 pixels left of the area. A box merely centred
    // on it would hang over as well and has to be moved back.
    const struct
    {
        const char* name;
        juce::Point<int> centre;
    } places[] = {{"middle", area.getCentre()},
                  {"bottom right", area.getBottomRight() - juce::Point<int>(20, 20)},
                  {"top left", area.getPosition() + juce::Point<int>(20, 20)},
                  {"bottom left", area.getBottomLeft() + juce::Point<int>(20, -20)},
                  {"top right", area.getTopRight() + juce::Point<int>(-20, 20)}};
    const juce::String message = "\"Save\" cannot be used while Kelvane is generating the groove. Wait until it has "
                                 "ended, or cancel it with the cancel button of its progress window (or Escape), then "
                                 "try again.";
    // Tries 5 places, with and without the window, 2 icons and 1 to 3 buttons: 60 boxes, each
    // destroyed at the end of its pass before the next is made.
    for (const auto& place : places)
        for (const bool with_window : {true, false})
            for (const auto icon : {juce::MessageBoxIconType::InfoIcon, juce::MessageBoxIconType::NoIcon})
                for (int buttons = 1; buttons <= 3; ++buttons)
                {
                    // Adds the combination to the message of a failure in this pass, which the
                    // checks below do not name themselves.
                    SCOPED_TRACE(::testing::Message() << place.name << (with_window ? ", on the window" : ", alone")
                                                      << ", icon " << static_cast<int>(icon) << ", " << buttons
                                                      << " buttons");
                    window.setCentrePosition(place.centre);
                    std::unique_ptr<juce::AlertWindow> alert(lnf().createAlertWindow(
                        "Kelvane Is Busy", message, "Ok", "Cancel", "Later", icon, buttons, with_window ? &window : nullptr));
                    const auto box = alert->getScreenBounds();
                    // Asks for more than being on the screen: the box must keep at least 12 pixels
                    // from each side of the area.
                    EXPECT_TRUE(area.reduced(12).contains(box)) << box.toString() << " on " << area.toString();
                    // Centring holds just for the middle place, since in the corners staying on
                    // the screen comes first. One pixel of difference is allowed because halving
                    // an odd size loses half a pixel.
                    if (with_window && std::string(place.name) == "middle")
                        EXPECT_LE(box.getCentre().getDistanceFrom(window.getScreenBounds().getCentre()), 1)
                            << "not centred on its window";
                    int seen = 0;
                    for (auto* child : alert->getChildren())
                        if (dynamic_cast<juce::TextButton*>(child) != nullptr)
                        {
                            // Counted because the bounds check is skipped when no button is found,
                            // and a box without buttons would otherwise pass.
                            ++seen;
                            EXPECT_TRUE(alert->getLocalBounds().reduced(5).contains(child->getBounds()))
                                << child->getBounds().toString() << " in " << alert->getLocalBounds().toString();
                        }
                    EXPECT_EQ(seen, buttons);
                }
}

TEST_F(KvLookAndFeelTest, TextWidthsFollowJucesMeasurementOfTheEmbeddedFonts)
{
    juce::TextButton button("Generate Groove");
    const float text = lnf().getTextButtonFont(button, 25).getStringWidthFloat("Generate Groove");
    // A button is as wide as its text plus its height, rounded to the nearest integer: a text of
    // 97.4 at height 25 gives 122.
    EXPECT_EQ(lnf().getTextButtonWidthToFitText(button, 25), static_cast<int>(std::nearbyint(text + 25.0f)));

    juce::TabbedButtonBar bar(juce::TabbedButtonBar::TabsAtTop);
    bar.addTab("General", juce::Colours::black, -1);
    auto* tab = bar.getTabButton(0);
    // Tabs add 40 to the text and cut the fraction, where buttons round it.
    EXPECT_EQ(lnf().getTabButtonBestWidth(*tab, 30),
              static_cast<int>(40.0f + styleFont(1).getStringWidthFloat("General")))
        << "measured on the name as written, not upper-cased";
    EXPECT_EQ(lnf().getTabButtonOverlap(30), -1);
}

TEST_F(KvLookAndFeelTest, FontsComeFromTheStyleUnlessAWidgetHasItsOwn)
{
    juce::Label plain;
    EXPECT_EQ(lnf().getLabelFont(plain), styleFont(3)) << "a label given no font";
    juce::Label own;
    // Size and weight are chosen by the label itself, and the look and feel must hand that font
    // back rather than style font 3.
    own.setFont(juce::Font(20.0f, juce::Font::bold));
    EXPECT_EQ(lnf().getLabelFont(own), own.getFont());
    // A font that names no typeface is drawn in Noto Sans Display Regular.
    const auto typeface = lnf().getTypefaceForFont(juce::Font(12.0f));
    // An assertion rather than an expectation, as the pointer is dereferenced right after it.
    ASSERT_NE(typeface, nullptr);
    EXPECT_EQ(typeface->getName(), "Noto Sans Display");
    EXPECT_EQ(typeface->getStyle(), "Regular");
    juce::ComboBox combo;
    EXPECT_EQ(lnf().getComboBoxFont(combo), styleFont(3));
    EXPECT_EQ(lnf().getPopupMenuFont(), styleFont(21));
    EXPECT_EQ(lnf().getAlertWindowTitleFont(), styleFont(8));
    EXPECT_EQ(lnf().getAlertWindowMessageFont(), styleFont(9));
    // The alpha of 0x4C makes the selection about 30 percent opaque; the list background below is
    // fully transparent.
    EXPECT_EQ(lnf().findColour(juce::TextEditor::highlightColourId).getARGB(), 0x4C79C4E4u);
    EXPECT_EQ(lnf().findColour(juce::ListBox::backgroundColourId).getARGB(), 0x00000000u);
}

// Pixel probes of painted images (interior pixels; edges are anti-aliased).
class KvLookAndFeelPaintTest : public KvLookAndFeelTest
{
protected:
    // Opaque black gives untouched pixels a known value, 0xFF000000, and makes translucent drawing
    // blend to a colour that can be worked out. The temporary Graphics is gone before the image is
    // returned.
    static juce::Image blankImage(int width, int height)
    {
        juce::Image image(juce::Image::ARGB, width, height, true);
        juce::Graphics(image).fillAll(juce::Colours::black);
        return image;
    }
};

TEST_F(KvLookAndFeelPaintTest, PanelAndTextBoxAreFilledAndOutlinedFromTheStyle)
{
    auto& style = *InterfaceManager().getInterface<KV::UI::Style::KvIStyle>();
    auto panel = blankImage(40, 30);
    {
        // The block ends the drawing context before the pixels are read. The other paint tests
        // follow the same order.
        juce::Graphics g(panel);
        style.drawPanel(g, {0.0f, 0.0f, 40.0f, 30.0f});
    }
    // At mid-height the panel has three zones: the dark outline at x = 0, a lighter line at x = 1
    // and the fill further in.
    KV_EXPECT_PIXEL(panel, 20, 15, 0xFF333333);
    KV_EXPECT_PIXEL(panel, 0, 15, 0xFF0D0D0D);
    KV_EXPECT_PIXEL(panel, 1, 15, 0xFF404040);

    for (const int outline : {0, 1})
    {
        auto box = blankImage(40, 20);
        {
            juce::Graphics g(box);
            style.drawTextBoxBackground(g, {0.0f, 0.0f, 40.0f, 20.0f}, outline, 0);
        }
        KV_EXPECT_PIXEL(box, 20, 10, 0xFF272727);
        // Variant 1 is translucent and lies over the fill, so the expected rim is the blend of the
        // two, about 0xFF3F3F2C, and not the outline colour itself.
        const auto rim = outline == 0 ? juce::Colour(0xFF000000)
                                      : juce::Colour(0xFF272727).overlaidWith(juce::Colour(0x80575732));
        KV_EXPECT_PIXEL(box, 0, 10, rim.getARGB()) << "outline variant " << outline;
    }
}

TEST_F(KvLookAndFeelPaintTest, ToggleDotFollowsTheButtonHeight)
{
    juce::ToggleButton toggle("Option");
    toggle.setSize(100, 25);
    toggle.setToggleState(true, juce::dontSendNotification);
    auto image = blankImage(100, 25);
    {
        juce::Graphics g(image);
        lnf().drawToggleButton(g, toggle, false, false);
    }
    // The 15-pixel box spans x 0.5 to 15.5 and y 5 to 20; the dot of 25 / 2.5 =
    // 10 pixels is centred in it (counted inside the box's outline).
    int dot_pixels = 0;
    // Scans row 12, which crosses the dot near its middle. The dot spans x 3 to 13, so pixels 3 to
    // 12 count. The tolerance of 60 lets in pixels at the round edge that the dot does not cover
    // fully.
    for (int x = 1; x < 15; ++x)
        if (KV::Test::isNearColour(image.getPixelAt(x, 12), juce::Colour(0xFFD8D852), 60))
            ++dot_pixels;
    EXPECT_EQ(dot_pixels, 10);
    KV_EXPECT_PIXEL(image, 8, 12, 0xFFD8D852);
    // The dot's top is at 12.5 - 5 = 7.5, so y = 6 lies above it but still inside the box that
    // starts at 5.
    KV_EXPECT_PIXEL(image, 8, 6, 0xFF000000) << "between the box and the dot";

    // Drawn on a new image, because the first one still shows the dot and would hide a failure to
    // leave it out.
    toggle.setToggleState(false, juce::dontSendNotification);
    auto off = blankImage(100, 25);
    {
        juce::Graphics g(off);
        lnf().drawToggleButton(g, toggle, false, false);
    }
    KV_EXPECT_PIXEL(off, 8, 12, 0xFF000000) << "no dot when off";
}

TEST_F(KvLookAndFeelPaintTest, MenuBarPopupSeparatorAndTooltipUseTheirColours)
{
    juce::MenuBarComponent bar;
    auto menu_bar = blankImage(300, 28);
    {
        juce::Graphics g(menu_bar);
        lnf().drawMenuBarBackground(g, 300, 28, false, bar);
    }
    EXPECT_EQ(lnf().getDefaultMenuBarHeight(), 28);
    // The upper colour reaches down to y = 26, and the last of the 28 rows alone carries the
    // darker line.
    KV_EXPECT_PIXEL(menu_bar, 150, 0, 0xFF262626);
    KV_EXPECT_PIXEL(menu_bar, 150, 26, 0xFF262626);
    KV_EXPECT_PIXEL(menu_bar, 150, 27, 0xFF1A1A1A);

    // A separator row of height 10: one line 4 pixels below its top.
    juce::PopupMenu::Item separator;
    // This flag makes the drawing method treat the item as a separator; the item has no text.
    separator.isSeparator = true;
    auto row = blankImage(100, 10);
    {
        juce::Graphics g(row);
        lnf().drawPopupMenuItemWithOptions(g, {0, 0, 100, 10}, false, separator, juce::PopupMenu::Options());
    }
    // The line is 30 percent opaque over black, so each channel ends near 191 * 0.3 = 57.
    const auto line = juce::Colours::black.overlaidWith(juce::Colour(0xFFBFBFBF).withAlpha(0.3f));
    // The rows directly above and below are probed as well, which proves the line is one pixel
    // thick and not smeared over two.
    KV_EXPECT_PIXEL(row, 50, 4, line.getARGB());
    KV_EXPECT_PIXEL(row, 50, 3, 0xFF000000);
    KV_EXPECT_PIXEL(row, 50, 5, 0xFF000000);
    KV_EXPECT_PIXEL(row, 4, 4, 0xFF000000) << "8 pixels left free";
    KV_EXPECT_PIXEL(row, 95, 4, 0xFF000000) << "12 pixels right free";

    auto tooltip = blankImage(120, 20);
    {
        juce::Graphics g(tooltip);
        lnf().drawTooltip(g, "Zoom in [shortcut: '+']", 120, 20);
    }
    // One probe near each end, outside the text, shows that the fill covers the tooltip's width.
    KV_EXPECT_PIXEL(tooltip, 3, 10, 0xFFFFF4B5);
    KV_EXPECT_PIXEL(tooltip, 116, 10, 0xFFFFF4B5);
}

TEST_F(KvLookAndFeelPaintTest, ButtonsWithATransparentBackgroundGetOnlyTheirText)
{
    juce::TextButton button("X");
    button.setSize(40, 20);
    auto image = blankImage(40, 20);
    {
        juce::Graphics g(image);
        // Comes first on purpose of order: the proof is that the image is still black, which no
        // longer works once the second call has painted on it.
        lnf().drawButtonBackground(g, button, juce::Colours::transparentBlack, false, false);
    }
    KV_EXPECT_PIXEL(image, 20, 10, 0xFF000000);
    {
        juce::Graphics g(image);
        // Grey is passed but 0xFF333333 is expected, so the fill comes from the style; the
        // argument matters here for not being transparent.
        lnf().drawButtonBackground(g, button, juce::Colours::grey, false, false);
    }
    KV_EXPECT_PIXEL(image, 5, 10, 0xFF333333);
    KV_EXPECT_PIXEL(image, 0, 10, 0xFF0D0D0D) << "outline without keyboard focus";
}

TEST_F(KvLookAndFeelPaintTest, EditableLabelsGetATextBoxUnlessTheyAreValueLabels)
{
    juce::Label plain({}, "Text");
    KV::UI::KvValueLabel value;
    // The cast gives both list elements the type juce::Label*, without which the list's type could
    // not be deduced.
    for (juce::Label* label : {&plain, static_cast<juce::Label*>(&value)})
    {
        label->setSize(80, 20);
        label->setEditable(true);
    }
    auto plain_image = blankImage(80, 20);
    auto value_image = blankImage(80, 20);
    {
        juce::Graphics g(plain_image);
        lnf().drawLabel(g, plain);
    }
    {
        juce::Graphics g(value_image);
        lnf().drawLabel(g, value);
    }
    // Probed near the right edge, clear of the left-aligned text, so the colour is that of the
    // background.
    KV_EXPECT_PIXEL(plain_image, 75, 10, 0xFF272727);
    KV_EXPECT_PIXEL(value_image, 75, 10, 0xFF000000);

    // The value label's in-place editor looks like the label.
    value.setJustificationType(juce::Justification::centredRight);
    juce::TextEditor editor;
    // The call below receives just the editor, so being a child of the value label is what
    // connects the two.
    value.addChildComponent(editor);
    editor.setSize(80, 20);
    auto editor_image = blankImage(80, 20);
    {
        juce::Graphics g(editor_image);
        // Besides leaving the background unpainted, this call changes the editor: it clears the
        // indents and takes over the label's justification, so that the text does not jump when
        // editing starts.
        lnf().fillTextEditorBackground(g, 80, 20, editor);
    }
    EXPECT_EQ(editor.getLeftIndent(), 0);
    EXPECT_EQ(editor.getTopIndent(), 0);
    EXPECT_EQ(editor.getJustificationType().getFlags(), juce::Justification::centredRight);
    KV_EXPECT_PIXEL(editor_image, 40, 10, 0xFF000000) << "no background";
    value.removeChildComponent(&editor);
}

// A software renderer that notes every glyph drawn through it.
class KvGlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit KvGlyphRecorder(const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer(image) {}

    // Passes each glyph on after noting it, so the image is still painted as usual. Spaces are
    // noted too if they are drawn, and the test takes them out later.
    void drawGlyph(int glyph, const juce::AffineTransform& transform) override
    {
        glyphs.add(glyph);
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph(glyph, transform);
    }

    juce::Array<int> glyphs;
};

// The typeface's glyphs of a text's printing characters, in order.
juce::Array<int> printedGlyphs(const juce::Font& font, const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    // Spaces are left out since a line break can swallow one, which would make the sequence depend
    // on where the lines break.
    font.getGlyphPositions(text.removeCharacters(" "), glyphs, offsets);
    return glyphs;
}

// A label with room for several lines draws every character of a long text
// (the framework's own fitting guesses the lines and cut the last one short
// with an ellipsis where the words needed one more line).
TEST_F(KvLookAndFeelPaintTest, ALabelWithRoomForTheLinesDrawsTheWholeText)
{
    const juce::String hidden = "No issues in this view. The parameter filter hides Warnings/Errors of other parameters.";
    const juce::String generate = "Generate a groove to see analysis results.";
    const std::vector<std::pair<juce::String, int>> cases{{hidden, 233}, {hidden, 290}, {generate, 233}};
    const auto& font = styleFont(10);
    juce::Array<int> space;
    juce::Array<float> offsets;
    // Finds the font's glyph for a space, so that it can be removed from the recording by number.
    font.getGlyphPositions(" ", space, offsets);
    for (const auto& [text, width] : cases)
    {
        juce::Label label({}, text);
        label.setFont(font);
        label.setJustificationType(juce::Justification::centred);
        // Forbids squeezing the text horizontally, so that it can fit just by breaking into lines,
        // for which the height of 200 leaves room.
        label.setMinimumHorizontalScale(1.0f);
        label.setSize(width, 200);
        // A precondition: a text that fits on one line would pass without testing any line
        // breaking.
        ASSERT_GT(font.getStringWidthFloat(text), static_cast<float>(width)) << "a text of several lines";
        auto image = blankImage(width, 200);
        // Declared outside the block because the Graphics object merely refers to it, and its
        // glyphs are read after drawing has ended.
        KvGlyphRecorder recorder(image);
        {
            juce::Graphics g(recorder);
            lnf().drawLabel(g, label);
        }
        recorder.glyphs.removeAllInstancesOf(space.getFirst());
        // Comparing the whole sequence catches lost characters, a changed order and an added
        // ellipsis, which would appear as an extra glyph.
        EXPECT_EQ(recorder.glyphs, printedGlyphs(font, text)) << text << " at " << width;
    }
}

TEST_F(KvLookAndFeelPaintTest, AnAlertWithAnUnhandledIconAssertsAndDrawsNoIcon)
{
    std::unique_ptr<juce::AlertWindow> alert(lnf().createAlertWindow(
        "Question", "Really?", "Yes", "No", {}, juce::MessageBoxIconType::QuestionIcon, 2, nullptr));
    auto image = blankImage(alert->getWidth(), alert->getHeight());
    // Starts after the box has been created, so the count below covers the drawing alone.
    KV::Test::KvLogCapture log;
    {
        juce::Graphics g(image);
        juce::TextLayout layout;
        juce::AttributedString text("Really?");
        layout.createLayout(text, 100.0f);
        // Names a part of the logged expression, which reads !"case not handled." in full.
        const KV::Test::KvExpectedFailedChecks expected("case not handled.");
        lnf().drawAlertBox(g, *alert, {}, layout);
    }
    EXPECT_EQ(log.count("Expression failed     : !\"case not handled.\""), 1);
    // Probes the left part of the box, halfway down the space above the button row, which starts
    // 35 pixels from the bottom. The plain background colour there shows that the box was still
    // painted after the failed check.
    KV_EXPECT_PIXEL(image, 47, (alert->getHeight() - 35) / 2, 0xFF1C1C1C) << "no icon in the icon square";
}
} // namespace
