#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "Components/ProjectHandling/Lock/KvProjectDataLockTypes.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Appearance/KvLayout.h"

namespace
{
using KV::UI::KvLayout;

constexpr int gallery_width = 1280;
constexpr int gallery_height = 853;
constexpr int view_menu_index = 2;

class KvGalleryMenus : public juce::MenuBarModel
{
public:
    juce::StringArray getMenuBarNames() override { return {"File", "Edit", "View"}; }

    juce::PopupMenu getMenuForIndex(int index, const juce::String&) override
    {
        juce::PopupMenu menu;
        if (index != view_menu_index)
        {
            menu.addItem(1, "Item");
            return menu;
        }
        menu.addItem(juce::PopupMenu::Item("Groove Width").setID(1).setTicked(true));
        menu.addItem(juce::PopupMenu::Item("Groove Depth").setID(2));
        menu.addSeparator();
        juce::PopupMenu scale;
        scale.addItem(10, "Linear");
        scale.addItem(11, "Logarithmic");
        menu.addSubMenu("Scale", scale);
        juce::PopupMenu::Item zoom("Waveform Zoom In");
        zoom.setID(3);
        zoom.shortcutKeyDescription = juce::KeyPress('+', juce::ModifierKeys::ctrlModifier, 0).getTextDescription();
        menu.addItem(zoom);
        return menu;
    }

    void menuItemSelected(int, int) override {}
};

// A tooltip as the framework's tooltip window draws and places it, without
// its timer: that window hides its tip at the first look after any mouse
// click (the gallery clicks the menu bar) and yields to a modal alert, so a
// capture after them showed the tip only when it came before the timer.
class KvGalleryTooltip : public juce::Component
{
public:
    KvGalleryTooltip()
    {
        setAlwaysOnTop(true);
        setOpaque(true);
    }

    void show(juce::Component& client, const juce::String& tip)
    {
        m_tip = tip;
        const auto at = client.getScreenBounds().getCentre();
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(at);
        setBounds(getLookAndFeel().getTooltipBounds(tip, at, display != nullptr ? display->userArea : juce::Rectangle<int>()));
        addToDesktop(juce::ComponentPeer::windowHasDropShadow | juce::ComponentPeer::windowIsTemporary |
                     juce::ComponentPeer::windowIgnoresKeyPresses | juce::ComponentPeer::windowIgnoresMouseClicks);
        setVisible(true);
        toFront(false);
    }

    void paint(juce::Graphics& g) override { getLookAndFeel().drawTooltip(g, m_tip, getWidth(), getHeight()); }

private:
    juce::String m_tip;
};

// A window of the framework's widgets drawn by the application's look and feel.
class KvGallery : public juce::Component
{
public:
    KvGallery()
    {
        setOpaque(true);
        m_menu_bar.setModel(&m_menus);
        for (juce::Component* child : std::initializer_list<juce::Component*>{
                 &m_menu_bar, &m_plain_button, &m_focused_button_image, &m_toggle_on, &m_toggle_off, &m_combo,
                 &m_label, &m_editor, &m_tabs, &m_zoom_button})
            addAndMakeVisible(child);
        m_toggle_on.setToggleState(true, juce::dontSendNotification);
        m_combo.addItemList({"Option A", "Option B", "Option C"}, 1);
        m_combo.setSelectedId(2, juce::dontSendNotification);
        m_label.setEditable(true);
        m_editor.setText("Focused text editor", false);
        for (const char* name : {"General", "Layout", "Export"})
            m_tabs.addTab(name, juce::Colours::transparentBlack, -1);
        m_tabs.setCurrentTabIndex(0);
        m_zoom_button.setTooltip(juce::String::fromUTF8("Zoom in\xE2\x80\xA6 [shortcut: '+']"));
        setSize(gallery_width, gallery_height);
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xFF1C1C1C)); }

    void resized() override
    {
        m_menu_bar.setSize(getWidth(), getLookAndFeel().getDefaultMenuBarHeight());
        KvLayout::relative(this, m_menu_bar, KvLayout::AlignTopEdge | KvLayout::AlignLeftEdge, 0, 0);
        m_plain_button.setSize(140, 25);
        KvLayout::relative(this, m_plain_button, KvLayout::AlignTopEdge | KvLayout::AlignLeftEdge, 480, 80);
        m_focused_button_image.setSize(140, 25);
        KvLayout::relative(m_plain_button, m_focused_button_image,
                           KvLayout::AttachRight | KvLayout::AlignTopEdge, 20, 0);
        m_toggle_on.setSize(140, 25);
        KvLayout::relative(m_plain_button, m_toggle_on, KvLayout::AttachBelow | KvLayout::AlignLeftEdge, 0, 25);
        m_toggle_off.setSize(140, 25);
        KvLayout::relative(m_toggle_on, m_toggle_off, KvLayout::AttachRight | KvLayout::AlignTopEdge, 20, 0);
        m_combo.setSize(200, 25);
        KvLayout::relative(m_toggle_on, m_combo, KvLayout::AttachBelow | KvLayout::AlignLeftEdge, 0, 25);
        m_label.setSize(200, 25);
        KvLayout::relative(m_combo, m_label, KvLayout::AttachBelow | KvLayout::AlignLeftEdge, 0, 25);
        m_editor.setSize(300, 25);
        KvLayout::relative(m_label, m_editor, KvLayout::AttachBelow | KvLayout::AlignLeftEdge, 0, 25);
        m_tabs.setSize(400, 30);
        KvLayout::relative(m_editor, m_tabs, KvLayout::AttachBelow | KvLayout::AlignLeftEdge, 0, 25);
        m_zoom_button.setSize(40, 25);
        KvLayout::relative(m_tabs, m_zoom_button, KvLayout::AttachBelow | KvLayout::AlignLeftEdge, 0, 25);
    }

    KvGalleryMenus m_menus;
    juce::MenuBarComponent m_menu_bar;
    juce::TextButton m_plain_button{"Plain Button"};
    juce::ImageComponent m_focused_button_image;
    juce::ToggleButton m_toggle_on{"Toggle On"};
    juce::ToggleButton m_toggle_off{"Toggle Off"};
    juce::ComboBox m_combo;
    juce::Label m_label{{}, "Editable label"};
    juce::TextEditor m_editor;
    juce::TabbedButtonBar m_tabs{juce::TabbedButtonBar::TabsAtTop};
    juce::TextButton m_zoom_button{"+"};
};

// A probe of the screenshot at a named point.

using KvGalleryScreenshotTest = KV::Test::KvUITest;

// Every widget of the look and feel on one screen, with an open menu, a
// tooltip and a three-button alert, while another thread holds the
// project-data write lock: the lock guard stays silent.
TEST_F(KvGalleryScreenshotTest, TheGalleryShowsEveryWidgetInTheApplicationsColours)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::Test::KvProjectDataLockHolder writer(KV::ProjectHandling::AccessType::Write);
    ASSERT_TRUE(writer.isHeld());

    KvGallery gallery;
    gallery.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    gallery.setTopLeftPosition(0, 0);
    gallery.setVisible(true);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return gallery.isShowing() && gallery.getPeer() != nullptr; }));

    // The focused button is shown as its snapshot.
    juce::TextButton focused("Focused Button");
    gallery.addAndMakeVisible(focused);
    focused.setBounds(gallery.m_focused_button_image.getBounds());
    focused.grabKeyboardFocus();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return focused.hasKeyboardFocus(false); }));
    gallery.m_focused_button_image.setImage(focused.createComponentSnapshot(focused.getLocalBounds()));
    gallery.removeChildComponent(&focused);
    // The focused editor too: the alert takes the keyboard focus, and its
    // window's focus events, arriving when they will, would take it again
    // from the editor after the test gave it back.
    gallery.m_editor.grabKeyboardFocus();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return gallery.m_editor.hasKeyboardFocus(true); }));
    juce::ImageComponent focused_editor;
    focused_editor.setImage(gallery.m_editor.createComponentSnapshot(gallery.m_editor.getLocalBounds()));
    gallery.addAndMakeVisible(focused_editor);
    focused_editor.setBounds(gallery.m_editor.getBounds());

    KvGalleryTooltip tooltip;
    tooltip.show(gallery.m_zoom_button, gallery.m_zoom_button.getTooltip());
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return tooltip.isShowing(); }));

    // The View menu, opened by a click on its title.
    int view_x = 0;
    auto& lnf = gallery.getLookAndFeel();
    const auto names = gallery.m_menus.getMenuBarNames();
    for (int i = 0; i < view_menu_index; ++i)
        view_x += lnf.getMenuBarItemWidth(gallery.m_menu_bar, i, names[i]);
    const int view_width = lnf.getMenuBarItemWidth(gallery.m_menu_bar, view_menu_index, names[view_menu_index]);
    KV::Test::clickMouse(gallery.m_menu_bar, {view_x + view_width / 2, 14});
    juce::Component* popup = nullptr;
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (desktop.getComponent(i)->getName() == "menu" && desktop.getComponent(i)->isShowing())
                popup = desktop.getComponent(i);
        return popup != nullptr;
    }));
    KV::Test::KvModalResult alert_result;
    juce::AlertWindow::showAsync(juce::MessageBoxOptions()
                                     .withIconType(juce::MessageBoxIconType::WarningIcon)
                                     .withTitle("Save Changes?")
                                     .withMessage("The project has unsaved changes.")
                                     .withButton("Save")
                                     .withButton("Don't Save")
                                     .withButton("Cancel"),
                                 alert_result.function());
    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return (alert = KV::Test::findAlertWindow()) != nullptr; }));
    alert->setTopLeftPosition(gallery_width + 40, 80);

    // Every pixel the test reads, with the colour it must have. The screen is
    // captured once all of them show it (each window and widget painted), or
    // the wait ends and the checks below name what is wrong.
    struct Probe
    {
        const char* name;
        juce::Point<int> at;
        juce::uint32 argb;
    };
    std::vector<Probe> probes;
    // The menu bar: its two colours away from the open item, the open item's fill.
    probes.push_back({"bar_top", {1000, 0}, 0xFF262626});
    probes.push_back({"bar_bottom", {1000, 27}, 0xFF1A1A1A});
    probes.push_back({"open_item", {view_x + 4, 2}, 0xFF333333});
    // The popup's background right of its longest text.
    const auto popup_bounds = popup->getScreenBounds();
    probes.push_back({"popup_inside", {popup_bounds.getRight() - 6, popup_bounds.getY() + 6}, 0xFF404040});
    // The tooltip's fill, left of its text.
    const auto tip = tooltip.getScreenBounds();
    probes.push_back({"tip_inside", {tip.getX() + 3, tip.getCentreY()}, 0xFFFFF4B5});
    // The alert: background and its three buttons' places.
    const auto alert_bounds = alert->getScreenBounds();
    probes.push_back({"alert_inside", {alert_bounds.getX() + 4, alert_bounds.getBottom() - 5}, 0xFF1C1C1C});
    const int w = alert->getWidth();
    const struct
    {
        const char* text;
        int x;
    } buttons[] = {{"Save", w - 90}, {"Don't Save", w - 297}, {"Cancel", w - 180}};
    for (const auto& button : buttons)
    {
        auto* found = KV::Test::findButton(*alert, button.text);
        ASSERT_NE(found, nullptr) << button.text;
        EXPECT_EQ(found->getX(), button.x) << button.text;
        probes.push_back({button.text, found->getScreenBounds().getTopLeft() + juce::Point<int>(4, 12), 0xFF333333});
    }
    // The buttons' outline, with and without the keyboard focus.
    probes.push_back({"plain_rim",
                      {gallery.m_plain_button.getScreenX(), gallery.m_plain_button.getScreenBounds().getCentreY()},
                      0xFF0D0D0D});
    probes.push_back({"focused_rim",
                      {gallery.m_focused_button_image.getScreenX(),
                       gallery.m_focused_button_image.getScreenBounds().getCentreY()},
                      juce::Colour(0xFF0D0D0D).overlaidWith(juce::Colour(0x80575732)).getARGB()});
    // The toggle's dot, the focused editor's fill and focus outline, the combo box's fill.
    const auto toggle = gallery.m_toggle_on.getScreenBounds();
    probes.push_back({"dot", {toggle.getX() + 8, toggle.getY() + 12}, 0xFFD8D852});
    const auto editor = gallery.m_editor.getScreenBounds();
    probes.push_back({"editor_fill", {editor.getRight() - 10, editor.getCentreY()}, 0xFF272727});
    probes.push_back({"editor_rim",
                      {editor.getRight() - 10, editor.getY()},
                      juce::Colour(0xFF272727).overlaidWith(juce::Colour(0x80575732)).getARGB()});
    const auto combo = gallery.m_combo.getScreenBounds();
    probes.push_back({"combo_fill", {combo.getX() + 3, combo.getY() + 3}, 0xFF333333});

    const auto screen = KV::Test::captureRootWindowWhen(
        [&](const juce::Image& shot)
        {
            return std::all_of(probes.begin(), probes.end(), [&](const Probe& probe) {
                return KV::Test::isNearColour(shot.getPixelAt(probe.at.x, probe.at.y), juce::Colour(probe.argb));
            });
        });
    ASSERT_TRUE(screen.isValid());
    const auto file = KV::Test::writeArtefact(screen, "gallery-lnf.png");
    EXPECT_TRUE(file.existsAsFile()) << file.getFullPathName();
    KV::Test::writeArtefact(screen.getClippedImage({0, 0, gallery_width, gallery_height}), "gallery-lnf-window.png");
    KV::Test::writeArtefact(screen.getClippedImage(alert->getScreenBounds()), "gallery-lnf-alert.png");
    for (const auto& probe : probes)
        KV_EXPECT_PIXEL(screen, probe.at.x, probe.at.y, probe.argb) << " at " << probe.name;

    EXPECT_GT(m_lock_guard.modalChecks(), 0) << "the guard looked while the alert was up";
    EXPECT_TRUE(KV::Test::pressButton(*alert, "Cancel"));
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE(alert_result.waitForResult());
    EXPECT_EQ(alert_result.result(), 0) << "Cancel is the third button";
}
} // namespace
