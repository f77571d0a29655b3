#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Components/Presets/KvIPresetHandler.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Main/MainComponent/MainComponent.h"
#include "Support/UI/KvCommandsAtRest.h"
#include "Support/KvBoundedThread.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Command/KvCommandHandler.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "UserInterface/Common/KvUserInteraction.h"

namespace
{
using KV::Messaging::KvMessageHandler;
using KV::UI::KvCommandHandler;
using Id = KV::UI::KvCommandIdentifier;

#define EXPECT_SCREEN_PIXEL(image, point, argb) KV_EXPECT_PIXEL(image, (point).x, (point).y, argb) << " at " #point

constexpr int window_width = 1280;
constexpr int window_height = 881;

// The application's menu bar on top of a window, as the main window shows it.
class KvMenuBarContent : public juce::Component
{
public:
    explicit KvMenuBarContent(juce::MenuBarModel& model) : m_bar(&model)
    {
        addAndMakeVisible(m_bar);
        setSize(window_width, window_height);
    }
    void resized() override { m_bar.setBounds(0, 0, getWidth(), getLookAndFeel().getDefaultMenuBarHeight()); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }

    juce::MenuBarComponent m_bar;
};

// The window takes the focus before a test clicks its menu bar.
// The screen once the pixel shows the colour (a loaded machine paints late).
juce::Image shootWhenPainted(const juce::String& name, juce::Point<int> pixel, juce::uint32 argb)
{
    const auto shows = [&](const juce::Image& screen)
    { return KV::Test::isNearColour(screen.getPixelAt(pixel.x, pixel.y), juce::Colour(argb)); };
    const juce::Image screen = KV::Test::captureRootWindowWhen(shows);
    EXPECT_TRUE(screen.isValid() && shows(screen)) << name;
    EXPECT_TRUE(KV::Test::writeArtefact(screen, name).existsAsFile());
    return screen;
}

struct KvMenuBarWindow
{
    explicit KvMenuBarWindow(juce::MenuBarModel& model) : content(model), window(content, window_width, window_height)
    {
    }
    juce::LookAndFeel& getLookAndFeel() { return content.getLookAndFeel(); }

    KvMenuBarContent content;
    KV::Test::KvTestWindow window;
    juce::MenuBarComponent& m_bar = content.m_bar;
};

using KV::Test::openPopupMenus;

// The brightest pixel of an area (the menu texts are its brightest parts).
int brightest(const juce::Image& image, juce::Rectangle<int> area)
{
    int best = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::max(best, static_cast<int>(image.getPixelAt(x, y).getBrightness() * 255.0f));
    return best;
}

class KvMenuBarScreenshotTest : public KV::Test::KvUITest
{
protected:
    static bool settled()
    {
        return KV::Test::pumpMessageLoopUntil([] { return !KvMessageHandler::hasPendingMessages(); });
    }

    // Opens the menu (by a click on its title, as a user would, when asked);
    // the popup window.
    juce::Component* openMenu(KvMenuBarWindow& window, int index, bool click = false)
    {
        const auto title = KV::Test::menuTitleArea(window.m_bar, index);
        m_title_x = title.getX();
        if (click)
            KV::Test::clickMouse(window.m_bar, {title.getCentreX(), 14});
        else
            window.m_bar.showMenu(index);
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] { return openPopupMenus().size() == 1; }));
        const auto popups = openPopupMenus();
        return popups.empty() ? nullptr : popups.front();
    }

    // Moves through the open menu by keys and opens the submenu under the selection.
    static juce::Component* openSubmenu(juce::Component& popup, int downs)
    {
        for (int i = 0; i < downs; ++i)
            KV::Test::pressKey(popup, juce::KeyPress(juce::KeyPress::downKey));
        KV::Test::pressKey(popup, juce::KeyPress(juce::KeyPress::rightKey));
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] { return openPopupMenus().size() == 2; }));
        for (auto* candidate : openPopupMenus())
            if (candidate != &popup)
                return candidate;
        return nullptr;
    }

    // Without a window manager nothing repaints what a closed popup covered
    // but the window below it: that is repainted whole.
    static void closeMenus(KvMenuBarWindow& window)
    {
        std::vector<juce::Rectangle<int>> covered;
        for (auto* popup : openPopupMenus())
            covered.push_back(popup->getScreenBounds());
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] { return openPopupMenus().empty(); }));
        window.window.repaint();
        // Until no popup shows any more: where each was, inside its bottom
        // right corner, the window's black content or the black root.
        const auto cleared = [&](const juce::Image& screen)
        {
            return std::all_of(covered.begin(), covered.end(),
                               [&](const juce::Rectangle<int>& area)
                               {
                                   const auto corner = area.getBottomRight() + juce::Point<int>(-6, -6);
                                   return KV::Test::isNearColour(screen.getPixelAt(corner.x, corner.y),
                                                                 juce::Colours::black);
                               });
        };
        EXPECT_TRUE(cleared(KV::Test::captureRootWindowWhen(cleared))) << "a closed menu still shows";
    }

    // The screen once the popup is painted (its background shows inside its
    // bottom right corner, away from a highlighted row); written as an artefact.
    static juce::Image shoot(const juce::String& name, const juce::Component& popup)
    {
        const auto corner = popup.getScreenBounds().getBottomRight() + juce::Point<int>(-6, -6);
        return shootWhenPainted(name, corner, 0xFF404040);
    }

    KV::Main::MainComponent m_main;

    KV::Test::KvCommandsAtRest m_at_rest{m_main};
    int m_title_x = 0;
};

// The bar in a window: File open with its shortcuts and the Linux items; Edit
// with Load Preset open; View with the dot on Groove Width and the scope items
// grey; every command grey after PauseAllCommands with the presets enabled.
// Another thread holds the project-data write lock all the while.
TEST_F(KvMenuBarScreenshotTest, TheMenusOpenInTheBarWithTheirStates)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::Preset::KvPreset::Ptr user_preset;
    ASSERT_EQ(InterfaceManager().getInterface<KV::Preset::KvIPresetHandler>()->addPreset(
                  KV::Preset::PresetType::User, "My Preset", user_preset),
              KV::Preset::Result::Ok);
    ASSERT_TRUE(settled());
    KV::Test::KvProjectDataLockHolder writer(KV::ProjectHandling::AccessType::Write);
    ASSERT_TRUE(writer.isHeld());
    KvMenuBarWindow window(m_main.getMenuBar());

    auto* file = openMenu(window, 0);
    ASSERT_NE(file, nullptr);
    auto screen = shoot("menubar-file.png", *file);
    const auto bar = window.m_bar.getScreenBounds();
    const juce::Point<int> bar_top{bar.getX() + 1000, bar.getY()}, bar_bottom{bar.getX() + 1000, bar.getY() + 27},
        open_title{bar.getX() + m_title_x + 4, bar.getY() + 2};
    EXPECT_SCREEN_PIXEL(screen, bar_top, 0xFF262626);
    EXPECT_SCREEN_PIXEL(screen, bar_bottom, 0xFF1A1A1A);
    EXPECT_SCREEN_PIXEL(screen, open_title, 0xFF333333);
    const auto file_bounds = file->getScreenBounds();
    const juce::Point<int> file_inside{file_bounds.getRight() - 4, file_bounds.getY() + 4};
    EXPECT_SCREEN_PIXEL(screen, file_inside, 0xFF404040);
    const int enabled_text = brightest(screen, file_bounds.reduced(2));
    EXPECT_GT(enabled_text, 0xB0) << "enabled items are drawn in the light text colour";
    closeMenus(window);

    auto* edit = openMenu(window, 1);
    ASSERT_NE(edit, nullptr);
    auto* presets = openSubmenu(*edit, 7);
    ASSERT_NE(presets, nullptr);
    screen = shoot("menubar-edit-presets.png", *presets);
    EXPECT_GT(brightest(screen, presets->getScreenBounds().reduced(2)), 0xB0) << "preset items are enabled";
    closeMenus(window);

    KvMessageHandler::postMessageAsync(
        new KvCommandHandler::MessageChangeCommandTicked(Id::AnalysisShowGrooveWidth, true));
    auto* scope = new KvCommandHandler::MessageChangeCommandsEnabled();
    for (const Id id : {Id::AnalysisToggleScopeZoom, Id::AnalysisToggleScopeRuler, Id::AnalysisCenterScopeRuler,
                        Id::AnalysisToggleScopeDetails, Id::AnalysisToggleScopeLegend})
        scope->getPayload().addCommand(id, false);
    KvMessageHandler::postMessageAsync(scope);
    ASSERT_TRUE(settled());
    auto* view = openMenu(window, 3);
    ASSERT_NE(view, nullptr);
    shoot("menubar-view.png", *view);
    closeMenus(window);

    KvMessageHandler::postMessageAsync(new KvCommandHandler::MessagePauseAllCommands());
    ASSERT_TRUE(settled());
    edit = openMenu(window, 1);
    ASSERT_NE(edit, nullptr);
    presets = openSubmenu(*edit, 1);
    ASSERT_NE(presets, nullptr) << "Load Preset is the only enabled item of Edit";
    screen = shoot("menubar-paused.png", *presets);
    EXPECT_GT(brightest(screen, presets->getScreenBounds().reduced(2)), 0xB0) << "preset items still enabled";
    closeMenus(window);
    file = openMenu(window, 0);
    ASSERT_NE(file, nullptr);
    screen = shoot("menubar-paused-file.png", *file);
    EXPECT_LT(brightest(screen, file->getScreenBounds().reduced(2)), 0x90) << "every item grey";
    closeMenus(window);
    KvMessageHandler::postMessageAsync(new KvCommandHandler::MessageResumeAllCommands());
    ASSERT_TRUE(settled());

    // A click on a title opens its menu. (Last: without a window manager the
    // popup opened by a click leaves its pixels on the screen.)
    ASSERT_NE(openMenu(window, 4, true), nullptr);
    closeMenus(window);
}

struct AlertShot
{
    const char* file_name;
    const char* title;
    std::function<void(KV::UI::KvUserInteraction&)> ask;
};

TEST_F(KvMenuBarScreenshotTest, TheSaveProjectAndCuePointsAlertsAreDrawnInTheApplicationsStyle)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KvMenuBarWindow window(m_main.getMenuBar());
    KV::UI::KvUserInteraction interaction;
    const std::vector<AlertShot> shots = {
        {"alert-save-project.png", "Save Project?", [](auto& u) { u.showDialogSaveChanges(nullptr); }},
        {"alert-cue-points.png", "Cue Points Found", [](auto& u) { u.showDialogUseMarkers("Live.wav"); }},
    };
    for (const auto& shot : shots)
    {
        SCOPED_TRACE(shot.file_name);
        // The alert runs in a modal loop on this thread: it is shot and closed
        // from there.
        KV::Test::KvDialogAnswerer answerer([] { return KV::Test::findAlertWindow(); },
                                            juce::KeyPress(juce::KeyPress::escapeKey));
        answerer.inspectBeforeAnswering([&](juce::Component& alert) {
            EXPECT_EQ(alert.getName(), shot.title);
            const auto bounds = alert.getScreenBounds();
            const juce::Point<int> inside{bounds.getX() + 4, bounds.getBottom() - 5};
            const auto screen = shootWhenPainted(shot.file_name, inside, 0xFF1C1C1C);
            KV::Test::writeArtefact(screen.getClippedImage(bounds),
                                    juce::String(shot.file_name).replace(".png", "-window.png"));
            EXPECT_SCREEN_PIXEL(screen, inside, 0xFF1C1C1C);
        });
        std::atomic<bool> done{false};
        KV::Test::KvBoundedThread asker([&] {
            shot.ask(interaction);
            done = true;
        });
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return done.load(); }));
        EXPECT_TRUE(answerer.hasAnswered());
    }
    EXPECT_GT(m_lock_guard.modalChecks(), 0) << "the guard looked while the alerts were up";
}
} // namespace
