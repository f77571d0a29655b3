/*
 * Draws buttons, menus, labels, alerts, tabs and tooltips with fonts, colours, sizes and drawables
 * taken from the style by number. The constructor copies style colours into the framework's colour
 * ids; some drawing code reads them back through findColour and the rest asks the style directly.
 * Measuring and drawing have to agree: tooltip bounds and painting share layoutTooltip, and an
 * alert's painting leaves free the button row that createAlertWindow places. The constructor
 * already uses the style, so its tables must be filled before an object is made.
 */
#include "UserInterface/Appearance/KvLookAndFeel.h"

#include <algorithm>
#include <cmath>

#include "UserInterface/Controls/KvValueLabel.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
namespace
{
// Halves go to the even neighbour.
int roundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, which by default goes to the nearest even
    // number on a tie: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(value));
}

juce::Rectangle<float> reducedArea(const juce::Rectangle<float>& area, float amount)
{
    // The size stops at zero, so an area narrower than twice the amount gives an empty rectangle
    // and not a negative one: width 1 reduced by 0.75 gives 0.
    return {area.getX() + amount, area.getY() + amount, std::max(0.0f, area.getWidth() - 2.0f * amount),
            std::max(0.0f, area.getHeight() - 2.0f * amount)};
}

// The framework's key names in their shown form.
juce::String replaceKeyNames(juce::String text)
{
    // The order matters, as the search is case-sensitive: "page up" has to come before "up", or it
    // would become "page Up" and its own entry would no longer match. Matching is by plain
    // substring, so this is meant for shortcut text and not for descriptions. "ctrl + page up"
    // becomes "Ctrl+Page Up".
    static const char* const replacements[][2] = {
        {"ctrl", "Ctrl"},       {"shift", "Shift"},         {"alt", "Alt"},           {"delete", "Delete"},
        {"spacebar", "Space"},  {"return", "Return"},       {"backspace", "Backspace"}, {"escape", "Escape"},
        {"tab", "Tab"},         {"insert", "Insert"},       {"home", "Home"},         {"end", "End"},
        {"page up", "Page Up"}, {"page down", "Page Down"}, {"left", "Left"},         {"right", "Right"},
        {"down", "Down"},       {"up", "Up"}};
    for (const auto& replacement : replacements)
        text = text.replace(replacement[0], replacement[1]);
    return text.replace(" + ", "+");
}

juce::String rewriteBrackets(const juce::String& text)
{
    // The long opening form goes first; if the single bracket were replaced before it, the word
    // "shortcut" would stay in the text. "[shortcut: 'S']" becomes "(S)" and "[ctrl + S]" becomes
    // "(ctrl + S)".
    return text.replace("[shortcut: '", "(").replace("']", ")").replace("]", ")").replace("[", "(");
}

constexpr juce::uint32 tooltip_fill = 0xFFFFF4B5;
constexpr float alert_icon_size = 75.0f;
constexpr int menu_bar_height = 28;
} // namespace

juce::String formatShortcutText(const juce::String& text)
{
    // "shift + cursor left" becomes "Shift+Left", and "shortcut: 'S'" becomes "S".
    return replaceKeyNames(text.replace("shortcut: ", "").replace("cursor ", "").removeCharacters("'"));
}

juce::String formatTooltipText(const juce::String& text)
{
    const juce::String without_ellipsis = text.removeCharacters(juce::String::charToString(0x2026));
    // The framework appends the shortcuts in brackets after the description.
    const int shortcut_start = without_ellipsis.indexOfChar('[');
    if (shortcut_start < 0)
        return rewriteBrackets(without_ellipsis);
    // The text is split so that key names are changed only in the shortcut part: "Move left
    // [cursor left]" becomes "Move left (Left)", with the "left" of the description untouched.
    const juce::String description = without_ellipsis.substring(0, shortcut_start);
    const juce::String shortcut = without_ellipsis.substring(shortcut_start).replace("cursor ", "");
    return rewriteBrackets(description) + replaceKeyNames(rewriteBrackets(shortcut));
}

// The font of a fresh label is kept so that getLabelFont can recognise labels that were not given
// another one.
KvLookAndFeel::KvLookAndFeel() : m_default_label_font(juce::Label().getFont())
{
    setColour(juce::PopupMenu::backgroundColourId, styleColour(13));
    setColour(juce::PopupMenu::textColourId, styleColour(24));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, styleColour(14));
    setColour(juce::PopupMenu::highlightedTextColourId, styleColour(2));
    setColour(juce::ComboBox::textColourId, styleColour(1));
    setColour(juce::TextEditor::highlightColourId, styleColour(2).withMultipliedAlpha(0.3f));
    setColour(juce::ListBox::backgroundColourId, juce::Colour(0x00000000));
    setColour(juce::ListBox::textColourId, styleColour(24));
    setColour(juce::ListBox::outlineColourId, styleColour(24));
    // Chosen files on a lighter band, their names in the accent colour: the
    // toolkit's own band is within a few levels of the windows' grey, and
    // the sizes and dates stay drawn in its dark grey.
    setColour(juce::DirectoryContentsDisplayComponent::highlightColourId, styleColour(7));
    setColour(juce::DirectoryContentsDisplayComponent::highlightedTextColourId, styleColour(2));
    setColour(juce::Label::textColourId, styleColour(24));
    setColour(juce::ScrollBar::thumbColourId, styleColour(36));
    // Fonts asked for by the default sans-serif name now resolve to the style's typeface, which
    // covers text the framework draws with such a font.
    setDefaultSansSerifTypeface(m_style->getTypeface());
}

KvLookAndFeel::~KvLookAndFeel() = default;

juce::Path KvLookAndFeel::getTickShape(float height)
{
    juce::Path dot;
    // The dot is 4 units wide whatever the height, and only its centre follows it. For height 1 it
    // runs from -1.5 to 2.5, which suits the menu code because that scales the path into its own
    // tick area.
    dot.addEllipse(height * 0.5f - 2.0f, height * 0.5f - 2.0f, 4.0f, 4.0f);
    return dot;
}

void KvLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                         const juce::Colour& background_colour, bool, bool)
{
    // A fully transparent background colour switches the whole background off, focus outline
    // included. Of the given colour only this alpha counts, as the fill comes from the style.
    if (background_colour.getAlpha() == 0)
        return;
    const auto bounds = button.getLocalBounds().toFloat();
    g.setColour(styleColour(8));
    g.fillRoundedRectangle(bounds, 3.0f);
    g.setColour(styleColour(12));
    // An inset of half the line's thickness keeps the 1.5 pixel outline inside the button, from 0
    // to 1.5, so its outer edge is not clipped.
    g.drawRoundedRectangle(reducedArea(bounds, 0.75f), 2.0f, 1.5f);
    // Passing true also counts focus held by a child component. The focus outline has the same
    // shape as the normal one and covers it.
    if (button.hasKeyboardFocus(true))
    {
        g.setColour(styleColour(21));
        g.drawRoundedRectangle(reducedArea(bounds, 0.75f), 2.0f, 1.5f);
    }
}

void KvLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    // The pressed colour is used only while the button is toggled off; one that is toggled on
    // keeps the normal text colour when pressed.
    if (!button.isEnabled())
        g.setColour(styleColour(3));
    else
        g.setColour(styleColour(down && !button.getToggleState() ? 2 : 1));
    g.setFont(styleFont(3));
    g.drawText(button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

int KvLookAndFeel::getTextButtonWidthToFitText(juce::TextButton& button, int button_height)
{
    const juce::Font font = getTextButtonFont(button, button_height);
    // Adding the button's height leaves half of it free on each side of the text. A text of 60.5
    // in a button 24 high gives 84.5, which rounds to 84.
    return roundHalfEven(static_cast<double>(font.getStringWidthFloat(button.getButtonText())) + button_height);
}

void KvLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const float box = styleDimension(13);
    const float gap = styleDimension(6);
    const auto height = static_cast<float>(button.getHeight());
    const auto width = static_cast<float>(button.getWidth());
    const float top = (height - box) * 0.5f;
    g.setColour(styleColour(button.isEnabled() ? 1 : 3));
    // Starting at 0.5 puts the one-pixel outline's left side exactly on the first pixel column.
    g.drawRoundedRectangle(0.5f, top, box, box, 3.0f, 1.0f);
    if (button.getToggleState())
    {
        // The dot follows the button's height.
        const float dot = height / 2.5f;
        // Half the difference between box and dot centres it on both axes: at height 25 the dot is
        // 10 wide and sits 3 inside a box of 16.
        g.fillEllipse(0.5f + (box - dot) * 0.5f, top + (box - dot) * 0.5f, dot, dot);
    }
    // The text colour does not depend on the enabled state; only the box and its dot change
    // colour.
    g.setColour(styleColour(24));
    g.setFont(styleFont(3));
    const float text_x = 0.5f + box + gap;
    g.drawText(button.getButtonText(), juce::Rectangle<float>(text_x, 0.0f, width - text_x, height),
               juce::Justification::centredLeft, true);
}

void KvLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked,
                                bool enabled, bool, bool)
{
    g.setColour(styleColour(enabled ? 1 : 3));
    // The ring sits 3 pixels inside the given area, and its size is clamped at zero for areas
    // under 6 pixels.
    g.drawEllipse(x + 3.0f, y + 3.0f, std::max(0.0f, w - 6.0f), std::max(0.0f, h - 6.0f), 1.0f);
    if (ticked)
        g.fillEllipse(x + (w - w / 3.0f) * 0.5f, y + (h - h / 3.0f) * 0.5f, w / 3.0f, h / 3.0f);
}

juce::AlertWindow* KvLookAndFeel::createAlertWindow(const juce::String& title, const juce::String& message,
                                                    const juce::String& button1, const juce::String& button2,
                                                    const juce::String& button3, juce::MessageBoxIconType icon_type,
                                                    int number_of_buttons, juce::Component* associated_component)
{
    // The base class creates the window with its text and buttons; what follows only changes
    // sizes, positions and focus order.
    auto* window = juce::LookAndFeel_V2::createAlertWindow(title, message, button1, button2, button3, icon_type,
                                                           number_of_buttons, associated_component);
    const int button_width = roundHalfEven(styleDimension(10) * 0.8);
    const auto button_height = static_cast<int>(styleDimension(11));
    const auto gap = static_cast<int>(styleDimension(6));
    const auto margin = static_cast<int>(styleDimension(5));
    const int step = button_width + gap;

    // The framework sized the box for its text; it gets a tenth more room,
    // and at least the width of the button row laid out below. The framework
    // placed the box on the screen for its own size: placed again for the
    // size it ends with, the box keeps its bottom right corner, and with it
    // the first button, on the screen, whatever window it is centred on.
    const int row_width = (number_of_buttons == 3 ? static_cast<int>(3.3 * step) : number_of_buttons * step) + margin;
    const int width = std::max(static_cast<int>(window->getWidth() * 1.1), row_width);
    const int height = static_cast<int>(window->getHeight() * 1.1);
    window->centreAroundComponent(associated_component, width, height);
    // Without a window to centre on it is centred on the screen, unconstrained.
    window->setBounds(window->getBounds().constrainedWithin(window->getParentMonitorArea().reduced(12)));

    // The height is read back from the window, not taken from the local value, because
    // constraining it to the screen may have made it smaller.
    const int y = window->getHeight() - gap - button_height;
    int index = 0;
    for (auto* child : window->getChildren())
    {
        // Other children, such as the message text, are skipped without raising the index, so it
        // counts buttons alone, in child order.
        if (dynamic_cast<juce::TextButton*>(child) == nullptr)
            continue;
        ++index;
        // Positions count from the right edge. With a width of 400 and a step of 100, three
        // buttons start at 300, 70 and 200 in order of their index.
        const int right = window->getWidth();
        int x = right - index * step;
        // With three buttons the second stands apart on the left.
        if (number_of_buttons == 3 && index == 2)
            x = right - static_cast<int>(3.3 * step);
        else if (number_of_buttons == 3 && index == 3)
            x = right - 2 * step;
        child->setBounds(x, y, button_width, button_height);
        // The first button sits on the right, so position alone would hand the
        // focus (and with it the Return key) to the last one.
        child->setExplicitFocusOrder(index);
    }
    return window;
}

void KvLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                 juce::TextLayout& text_layout)
{
    const auto bounds = alert.getLocalBounds().toFloat();
    g.setColour(styleColour(6));
    g.fillRoundedRectangle(bounds, 1.0f);
    g.setColour(styleColour(7));
    g.drawRoundedRectangle(reducedArea(bounds, 0.5f), 1.0f, 1.0f);

    const float button_height = styleDimension(11);
    const float margin = styleDimension(5);
    const float gap = styleDimension(6);
    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    const auto icon_type = static_cast<int>(alert.getAlertType());
    // Without an icon the text gets the whole box less a gap on each side, and none of the icon
    // geometry below applies.
    if (icon_type == static_cast<int>(juce::MessageBoxIconType::NoIcon))
    {
        text_layout.draw(g, reducedArea(bounds, gap));
        return;
    }
    // Centres the icon in the space above the button row: a box 200 high with gap 10 and buttons
    // 30 high gives (200 - 10 - 30 - 75) / 2 = 42.5.
    const float icon_top = (bounds.getHeight() - gap - button_height - alert_icon_size) * 0.5f;
    int drawable_id = 0;
    switch (icon_type)
    {
    case static_cast<int>(juce::MessageBoxIconType::WarningIcon):
        drawable_id = 2;
        break;
    case static_cast<int>(juce::MessageBoxIconType::InfoIcon):
        drawable_id = 1;
        break;
    case static_cast<int>(juce::MessageBoxIconType::InfoIcon) + 1:
        drawable_id = 3;
        break;
    default:
        KV_ASSERT(!"case not handled.");
        break;
    }
    // Id 0 stands for no picture, and the style's pointer may be null as well; in both cases the
    // text still keeps its place to the right of the icon's space.
    if (drawable_id != 0)
        if (const auto& icon = styleDrawable(drawable_id))
            icon->drawWithin(g, {gap, icon_top, alert_icon_size, alert_icon_size}, juce::RectanglePlacement::centred,
                             1.0f);
    const int text_height = roundHalfEven(text_layout.getHeight());
    const auto x = static_cast<int>(margin + gap + alert_icon_size);
    // The text is centred on the icon's middle. With the icon at 42.5, a text 35 high starts at
    // 62, and one 115 high starts above the icon, at 22.
    const auto y = static_cast<int>(icon_top + (alert_icon_size - static_cast<float>(text_height)) * 0.5f);
    // The width leaves one gap free on the right: in a box 400 wide with gap 10 and margin 15, the
    // text starts at 100 and is 290 wide, ending at 390.
    const auto width = static_cast<int>(bounds.getWidth() - (gap + alert_icon_size) - gap - margin);
    text_layout.draw(g, juce::Rectangle<int>(x, y, width, text_height).toFloat());
}

int KvLookAndFeel::getAlertWindowButtonHeight()
{
    return roundHalfEven(styleDimension(11));
}

juce::Font KvLookAndFeel::getAlertWindowTitleFont()
{
    return styleFont(8);
}

juce::Font KvLookAndFeel::getAlertWindowMessageFont()
{
    return styleFont(9);
}

juce::Font KvLookAndFeel::getAlertWindowFont()
{
    return styleFont(9);
}

void KvLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The framework adds a label's editor as a child of that label, so the parent's type tells an
    // in-place editor from a free-standing one.
    if (auto* value_label = dynamic_cast<KvValueLabel*>(editor.getParentComponent()))
    {
        // The in-place editor of a value label looks like the label itself.
        editor.setIndents(0, 0);
        editor.setJustification(value_label->getJustificationType());
        return;
    }
    m_style->drawTextBoxBackground(g, juce::Rectangle<int>(0, 0, width, height).toFloat(),
                                   editor.hasKeyboardFocus(true) ? 1 : 0, 0);
}

// Left empty because the outline is already part of the text box background, where its variant
// shows the focus; the framework's own would be drawn on top.
void KvLookAndFeel::drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&)
{
}

void KvLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int, int)
{
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
}

void KvLookAndFeel::drawPopupMenuItemWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                 bool highlighted, const juce::PopupMenu::Item& item,
                                                 const juce::PopupMenu::Options& options)
{
    // A default-constructed colour means that the item was given none, so the menu's text colour
    // applies.
    juce::Colour text_colour =
        item.colour != juce::Colour() ? item.colour : findColour(juce::PopupMenu::textColourId);
    // An item with an id shows the arrow only when its sub-menu has entries; one with id 0 shows
    // it even for an empty sub-menu.
    const bool has_sub_menu =
        item.subMenu != nullptr && (item.itemID == 0 || item.subMenu->getNumItems() > 0);

    if (item.isSeparator)
    {
        // The line starts 8 pixels in and ends 12 before the right edge: an area 200 wide gives a
        // line of 180.
        auto line_area = area.withTrimmedLeft(8);
        line_area.setWidth(std::max(0, line_area.getWidth() - 12));
        // Limited to the area's height. An area 10 high gives 4.5, which rounds to 4.
        const int line_y = area.getY() + std::min(area.getHeight(), roundHalfEven(area.getHeight() * 0.5 - 0.5));
        g.setColour(text_colour.withAlpha(0.3f));
        g.fillRect(line_area.getX(), line_y, line_area.getWidth(), std::min(1, area.getHeight()));
        return;
    }

    auto r = area.reduced(1);
    // The colour chosen here stays current for the tick, the arrow and both texts below. A
    // highlighted item gives up its own colour, and a disabled one is not highlighted at all.
    if (highlighted && item.isEnabled)
    {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(r);
        g.setColour(findColour(juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour(text_colour.withMultipliedAlpha(item.isEnabled ? 1.0f : 0.5f));
    }
    // The side padding is a twentieth of the width up to 5 pixels, so a narrow menu loses less: 3
    // pixels at width 60.
    r.reduce(std::min(5, area.getWidth() / 20), 0);

    // A menu opened from the menu bar has the bar as its target component, which selects the bar's
    // font.
    const bool from_menu_bar = dynamic_cast<juce::MenuBarComponent*>(options.getTargetComponent()) != nullptr;
    const juce::Font font = styleFont(from_menu_bar ? 21 : 3);
    g.setFont(font);

    const float max_font_height = static_cast<float>(r.getHeight()) / 1.3f;
    // This column is taken off even when there is neither image nor tick, so item texts line up. A
    // row 26 high gives a column of 20, and an image adds another 10 before the text.
    auto icon_area = r.removeFromLeft(std::min(r.getWidth(), roundHalfEven(max_font_height))).toFloat();
    if (item.image != nullptr)
    {
        item.image->drawWithin(g, icon_area, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                               1.0f);
        r.removeFromLeft(roundHalfEven(max_font_height * 0.5));
    }
    else if (item.isTicked)
    {
        const auto tick = getTickShape(1.0f);
        // Taking 1/2.75 of the width off each side leaves about a quarter for the dot: a column of
        // 20 leaves 5.5.
        const auto tick_area = icon_area.reduced(icon_area.getWidth() / 2.75f, 0.0f);
        g.fillPath(tick, tick.getTransformToScaleToFit(tick_area, true));
    }

    if (has_sub_menu)
    {
        const float arrow = 0.6f * getPopupMenuFont().getAscent();
        // Cutting the arrow's strip off the row keeps the item's text and shortcut out from under
        // it.
        const auto x = static_cast<float>(r.removeFromRight(static_cast<int>(arrow)).getX());
        const auto centre = static_cast<float>(r.getCentreY());
        juce::Path chevron;
        chevron.startNewSubPath(x, centre - arrow * 0.5f);
        chevron.lineTo(x + arrow * 0.6f, centre);
        chevron.lineTo(x, centre + arrow * 0.5f);
        g.strokePath(chevron, juce::PathStrokeType(2.0f));
    }

    r.removeFromRight(3);
    // Name and shortcut share this rectangle, one aligned left and the other right. The scale of
    // 1.0 forbids squeezing, so a name too long for the row is shortened instead.
    g.drawFittedText(item.text, r, juce::Justification::centredLeft, 1, 1.0f);
    if (item.shortcutKeyDescription.isNotEmpty())
        g.drawText(formatShortcutText(item.shortcutKeyDescription), r, juce::Justification::centredRight, true);
}

juce::Font KvLookAndFeel::getPopupMenuFont()
{
    return styleFont(21);
}

void KvLookAndFeel::getIdealPopupMenuItemSizeWithOptions(const juce::String& text, bool separator,
                                                         int standard_item_height, int& ideal_width,
                                                         int& ideal_height, const juce::PopupMenu::Options& options)
{
    if (separator)
    {
        ideal_width = 50;
        // A separator is a tenth of a normal item in whole pixels: 2 for a standard height of 26.
        ideal_height = standard_item_height > 0 ? standard_item_height / 10 : 10;
        return;
    }
    juce::Font font = getPopupMenuFont();
    int height = 0;
    if (standard_item_height > 0)
    {
        height = standard_item_height;
        // Text may fill at most the item's height divided by 1.3, so a standard height of 26
        // limits the font to 20 before its width is measured.
        if (font.getHeight() > static_cast<float>(standard_item_height) / 1.3f)
            font.setHeight(static_cast<float>(standard_item_height) / 1.3f);
    }
    else
    {
        // The same ratio the other way round: with no standard height, a font 20 high asks for an
        // item of 26.
        height = roundHalfEven(font.getHeight() * 1.3);
    }
    ideal_height = height + 3;
    const bool from_menu_bar = dynamic_cast<juce::MenuBarComponent*>(options.getTargetComponent()) != nullptr;
    // The text is measured for menu bar menus or when no minimum width is given, with one item
    // height spare on each side. Otherwise the width follows from the minimum alone: 200 gives 200
    // * 0.8 - 4 = 156.
    if (from_menu_bar || options.getMinimumWidth() <= 0)
        ideal_width = font.getStringWidth(text) + 2 * ideal_height;
    else
        ideal_width = static_cast<int>(options.getMinimumWidth() * 0.8 - 4.0);
}

void KvLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    // Without this check a height of zero would give the fill below a height of -1.
    if (height <= 0)
        return;
    g.setColour(styleColour(23));
    // The bottom pixel row is the bar's dividing line, and the background stops just above it.
    g.fillRect(0, height - 1, width, 1);
    g.setColour(styleColour(22));
    g.fillRect(0, 0, width, height - 1);
}

juce::Font KvLookAndFeel::getMenuBarFont(juce::MenuBarComponent&, int, const juce::String&)
{
    return styleFont(21);
}

int KvLookAndFeel::getDefaultMenuBarHeight()
{
    return menu_bar_height;
}

void KvLookAndFeel::drawMenuBarItem(juce::Graphics& g, int width, int height, int item_index,
                                    const juce::String& item_text, bool mouse_over_item, bool menu_open, bool,
                                    juce::MenuBarComponent& menu_bar)
{
    if (!menu_bar.isEnabled())
    {
        g.setColour(styleColour(3));
    }
    else if (mouse_over_item || menu_open)
    {
        // The highlight leaves 2 pixels free on the left and the bottom row uncovered, so the
        // bar's dividing line stays visible. For items under 2 pixels wide the width becomes 0,
        // not negative.
        const int inset = std::min(2, width);
        g.setColour(styleColour(37));
        g.fillRect(inset, 0, width - inset, height - 1);
        g.setColour(styleColour(2));
    }
    else
    {
        g.setColour(styleColour(25));
    }
    g.setFont(getMenuBarFont(menu_bar, item_index, item_text));
    g.drawFittedText(item_text, 0, 0, width, height, juce::Justification::centred, 1);
}

void KvLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                 juce::ComboBox& box)
{
    // The border is made by two fills: the inner one is a pixel smaller on every side, and what
    // remains of the outer one is the rim.
    g.setColour(styleColour(20));
    g.fillRoundedRectangle(0.5f, 0.5f, static_cast<float>(width) - 1.0f, static_cast<float>(height) - 1.0f, 1.0f);
    g.setColour(styleColour(8));
    g.fillRoundedRectangle(1.5f, 1.5f, static_cast<float>(width) - 3.0f, static_cast<float>(height) - 3.0f, 0.5f);
    // The arrow is centred in a square as wide as the box is high, at the right end: width 120 and
    // height 25 give 120 - 25 + 12 = 107.
    const auto centre_x = static_cast<float>(width - height + height / 2);
    const auto middle = static_cast<float>(height / 2);
    juce::Path arrow;
    arrow.addTriangle(centre_x - 4.5f, middle - 3.0f, centre_x, middle + 3.0f, centre_x + 4.5f, middle - 3.0f);
    g.setColour(styleColour(box.isEnabled() ? 1 : 3));
    g.fillPath(arrow);
}

juce::Font KvLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return styleFont(3);
}

// A label explicitly given a font equal to a fresh label's cannot be told apart and is drawn in
// the general font too.
juce::Font KvLookAndFeel::getLabelFont(juce::Label& label)
{
    // A label given no font of its own takes the general text font.
    if (label.getFont() == m_default_label_font)
        return styleFont(3);
    return label.getFont();
}

void KvLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    // Editable labels look like text boxes, except value labels, which stay without a background.
    const bool editable = label.isEditableOnSingleClick() || label.isEditableOnDoubleClick();
    if (editable && dynamic_cast<KvValueLabel*>(&label) == nullptr)
        m_style->drawTextBoxBackground(g, label.getLocalBounds().toFloat(), 0, 0);
    // The editor shows the text meanwhile, so drawing it here as well would show it twice. The
    // background above is still painted.
    if (label.isBeingEdited())
        return;
    const auto colour = label.findColour(juce::Label::textColourId).withMultipliedAlpha(label.isEnabled() ? 1.0f : 0.5f);
    g.setColour(colour);
    const juce::Font font = getLabelFont(label);
    g.setFont(font);
    const auto text_area = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
    // Only whole lines count, with one as the minimum: an area 50 high and a font 16 high give 3.
    const int lines = std::max(1, static_cast<int>(static_cast<float>(text_area.getHeight()) / font.getHeight()));
    // Wrapping is tried only where several lines fit; when it declines, nothing has been drawn yet
    // and the framework's fitted text is used.
    if (lines > 1 && drawWrappedLabelText(g, label, font, colour, text_area, lines))
        return;
    g.drawFittedText(label.getText(), text_area, label.getJustificationType(), lines,
                     label.getMinimumHorizontalScale());
}

bool KvLookAndFeel::drawWrappedLabelText(juce::Graphics& g, const juce::Label& label, const juce::Font& font,
                                         juce::Colour colour, juce::Rectangle<int> area, int lines)
{
    // The framework guesses how many lines a long text needs and cuts the last
    // one short when its words need one more, though the label has room for
    // it: such a text is wrapped at its words instead, in lines of balanced
    // length as the framework would have drawn them.
    const juce::String text = label.getText();
    // Text with its own line breaks, or short enough for one line, is left to the framework.
    if (text.containsAnyOf("\r\n") || font.getStringWidthFloat(text) <= static_cast<float>(area.getWidth()))
        return false;
    // A trial run with the same font, area and limits as the caller's drawFittedText, made only to
    // see which characters would survive.
    juce::GlyphArrangement fitted;
    fitted.addFittedText(font, text, 0.0f, 0.0f, static_cast<float>(area.getWidth()),
                         static_cast<float>(area.getHeight()), label.getJustificationType(), lines,
                         label.getMinimumHorizontalScale());
    // Blanks are left out of both strings, because fitting may drop them at line ends without any
    // word being lost.
    juce::String drawn;
    for (int i = 0; i < fitted.getNumGlyphs(); ++i)
        if (!fitted.getGlyph(i).isWhitespace())
            drawn += juce::String::charToString(fitted.getGlyph(i).getCharacter());
    juce::String printed;
    for (const auto c : text)
        if (!juce::CharacterFunctions::isWhitespace(c))
            printed += juce::String::charToString(c);
    // Equal strings mean the framework shows the full text, so its own drawing is kept.
    if (drawn == printed)
        return false;

    juce::AttributedString string;
    // The layout aligns lines only from side to side; the vertical part of the justification is
    // applied to the finished block below.
    string.setJustification(label.getJustificationType().getOnlyHorizontalFlags());
    string.append(text, font, colour);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths(string, static_cast<float>(area.getWidth()));
    // The wrapped text must fit in height as well, otherwise the caller falls back to the
    // shortened text.
    if (layout.getHeight() > static_cast<float>(area.getHeight()))
        return false;
    // Only the vertical position is taken from this box: a layout 40 high centred in an area 60
    // high starts 10 down. The x and width are replaced by the area's, as the layout has already
    // aligned its lines within that width.
    const auto box = label.getJustificationType().appliedToRectangle(
        juce::Rectangle<float>(static_cast<float>(area.getWidth()), layout.getHeight()), area.toFloat());
    layout.draw(g, box.withX(static_cast<float>(area.getX())).withWidth(static_cast<float>(area.getWidth())));
    return true;
}

// Used for both measuring and drawing, so the lines break at the same places in each. Dimension 23
// is the widest a line may get.
juce::TextLayout KvLookAndFeel::layoutTooltip(const juce::String& text) const
{
    juce::AttributedString string;
    string.setJustification(juce::Justification::centredLeft);
    string.append(formatTooltipText(text), styleFont(20), juce::Colours::black);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths(string, styleDimension(23));
    return layout;
}

juce::Rectangle<int> KvLookAndFeel::getTooltipBounds(const juce::String& tip_text, juce::Point<int> position,
                                                     juce::Rectangle<int> parent_area)
{
    const auto layout = layoutTooltip(tip_text);
    // The extra 12 and 8 pixels are the padding around the text, which drawTooltip starts 6 from
    // the left and 3 from the top; changing one side means changing the other.
    const int w = static_cast<int>(layout.getWidth()) + 12;
    const int h = static_cast<int>(layout.getHeight()) + 8;
    if (position.y < parent_area.getY() + parent_area.getHeight() / 2)
    {
        // In the upper half the tip goes above the pointer unless its top would come within 10 of
        // zero. A tip 30 high goes to 25 for a pointer at 60, but below the pointer, to 40, for
        // one at 35.
        const int y = position.y - h < 10 ? position.y + 5 : position.y - h - 5;
        return {position.x - w - 5, y, w, h};
    }
    // In the lower half, below and to the right is preferred, if the tip fits there with 15 pixels
    // to spare.
    if (position.x + w + 15 < parent_area.getRight() && position.y + h + 15 < parent_area.getBottom())
        return {position.x + 15, position.y + 15, w, h};
    // Otherwise the tip goes above, and to the left if there is room. In an 800 by 600 area, a tip
    // of 100 by 30 for a pointer at 790, 590 lands at 685, 555.
    const int x = (position.x - w - 5 > parent_area.getX() && position.y - h - 5 > parent_area.getY())
                      ? position.x - w - 5
                      : position.x + 15;
    return {x, position.y - h - 5, w, h};
}

void KvLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour(juce::Colour(tooltip_fill));
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 2.0f);
    const auto layout = layoutTooltip(text);
    layout.draw(g, {6.0f, 3.0f, static_cast<float>(std::max(0, width - 12)), layout.getHeight()});
}

int KvLookAndFeel::getTabButtonOverlap(int)
{
    return -1;
}

int KvLookAndFeel::getTabButtonBestWidth(juce::TabBarButton& button, int tab_depth)
{
    // Dimension 5 is the room on each side of the measured text: a margin of 15 and a text of 50.7
    // give 80.
    return static_cast<int>(2.0f * styleDimension(5) +
                            getTabButtonFont(button, static_cast<float>(tab_depth))
                                .getStringWidthFloat(button.getButtonText()));
}

void KvLookAndFeel::drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    // Colour is the only mark of the front tab, as no background or outline is drawn here.
    g.setColour(styleColour(button.isFrontTab() ? 2 : 1));
    g.setFont(getTabButtonFont(button, static_cast<float>(button.getHeight())));
    g.drawText(button.getButtonText().toUpperCase(), button.getTextArea(), juce::Justification::centred, true);
}

juce::Font KvLookAndFeel::getTabButtonFont(juce::TabBarButton&, float)
{
    return styleFont(1);
}

// Left empty so that the framework's shading behind the front tab does not appear.
void KvLookAndFeel::drawTabAreaBehindFrontButton(juce::TabbedButtonBar&, juce::Graphics&, int, int)
{
}
} // namespace KV::UI
