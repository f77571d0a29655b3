#pragma once

#include <JuceHeader.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// A key description as shown beside a menu item: "ctrl + shift + cursor left"
// gives "Ctrl+Shift+Left".
juce::String formatShortcutText(const juce::String& text);

// A tooltip with the framework's appended shortcut: "Zoom in… [shortcut: '+']"
// gives "Zoom in (+)". Key names are rewritten only inside the brackets, so
// words of the description ("groups", "Set up") stay as written.
juce::String formatTooltipText(const juce::String& text);

// The application's appearance: colours and fonts from the style tables.
// Installed as the default look and feel before any window is made.
class KvLookAndFeel : public juce::LookAndFeel_V4, public KvUIComponent
{
public:
    KvLookAndFeel();
    ~KvLookAndFeel() override;

    juce::Path getTickShape(float height) override;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background_colour,
                              bool highlighted, bool down) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    int getTextButtonWidthToFitText(juce::TextButton& button, int button_height) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;
    void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                     bool enabled, bool highlighted, bool down) override;

    juce::AlertWindow* createAlertWindow(const juce::String& title, const juce::String& message,
                                         const juce::String& button1, const juce::String& button2,
                                         const juce::String& button3, juce::MessageBoxIconType icon_type,
                                         int number_of_buttons, juce::Component* associated_component) override;
    void drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& text_area,
                      juce::TextLayout& text_layout) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItemWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area, bool highlighted,
                                      const juce::PopupMenu::Item& item,
                                      const juce::PopupMenu::Options& options) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSizeWithOptions(const juce::String& text, bool separator, int standard_item_height,
                                              int& ideal_width, int& ideal_height,
                                              const juce::PopupMenu::Options& options) override;

    void drawMenuBarBackground(juce::Graphics& g, int width, int height, bool mouse_over_bar,
                               juce::MenuBarComponent& menu_bar) override;
    juce::Font getMenuBarFont(juce::MenuBarComponent& menu_bar, int item_index, const juce::String& item_text) override;
    int getDefaultMenuBarHeight() override;
    void drawMenuBarItem(juce::Graphics& g, int width, int height, int item_index, const juce::String& item_text,
                         bool mouse_over_item, bool menu_open, bool mouse_over_bar,
                         juce::MenuBarComponent& menu_bar) override;

    void drawComboBox(juce::Graphics& g, int width, int height, bool button_down, int button_x, int button_y,
                      int button_w, int button_h, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;

    void drawLabel(juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont(juce::Label& label) override;

    juce::Rectangle<int> getTooltipBounds(const juce::String& tip_text, juce::Point<int> screen_position,
                                          juce::Rectangle<int> parent_area) override;
    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;

    int getTabButtonOverlap(int tab_depth) override;
    int getTabButtonBestWidth(juce::TabBarButton& button, int tab_depth) override;
    void drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool mouse_over, bool mouse_down) override;
    juce::Font getTabButtonFont(juce::TabBarButton& button, float height) override;
    void drawTabAreaBehindFrontButton(juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h) override;

private:
    juce::TextLayout layoutTooltip(const juce::String& text) const;
    // Draws a label's text wrapped at its words when the framework's fitting
    // would cut it short although the area has room for its lines; false
    // when the framework's fitting shows it whole (or nothing fits).
    static bool drawWrappedLabelText(juce::Graphics& g, const juce::Label& label, const juce::Font& font,
                                     juce::Colour colour, juce::Rectangle<int> area, int lines);

    // A label's font before it is given one; made once (a label is a whole
    // component), not at every label's paint.
    const juce::Font m_default_label_font;
};
} // namespace KV::UI
