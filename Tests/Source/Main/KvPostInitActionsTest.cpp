#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

#include "Components/Lifecycle/KvPostInitActions.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvUITest.h"
#include "Utilities/KvFile.h"

namespace
{
// A top-level window holding a content component, as the main window holds
// the main component (no title or menu bar of its own under a bare server).
struct KvGeometryWindow
{
    KvGeometryWindow() : window("geometry", juce::Colours::black, 0, true)
    {
        window.setUsingNativeTitleBar(true);
        window.setContentNonOwned(&content, false);
    }
    juce::DocumentWindow window;
    juce::Component content;
};

class KvPostInitActionsTest : public KV::Test::KvUITest
{
protected:
    static void storeGeometry(int x, int y, int width, int height)
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Write));
        auto& general = lock.getAccess().getApplicationSettings().m_general_settings;
        using Orlisk::Typewrapper::ChangeOptions;
        using Orlisk::Typewrapper::ChangeSource;
        general.m_window_position_x.set(x, ChangeOptions::SendNotification, ChangeSource::Setter);
        general.m_window_position_y.set(y, ChangeOptions::SendNotification, ChangeSource::Setter);
        general.m_window_size_width.set(width, ChangeOptions::SendNotification, ChangeSource::Setter);
        general.m_window_size_height.set(height, ChangeOptions::SendNotification, ChangeSource::Setter);
    }
};

// Where the window opens from the stored geometry: the first start's place
// and the minimum size when nothing is stored, the minimum size for smaller
// values, the default place for a geometry off every screen, and the default
// place (the window still shows) when another thread holds the write lock.
TEST_F(KvPostInitActionsTest, RestoresTheWindowWhereItWasWithinTheLimits)
{
    struct Row
    {
        const char* name;
        int x, y, width, height;
        bool lock_held;
        juce::Rectangle<int> expected; // the content's screen bounds
    };
    const Row rows[] = {
        {"nothing stored", 0, 0, 0, 0, false, {150, 150, 1280, 853}},
        {"stored", 300, 200, 1400, 900, false, {300, 200, 1400, 900}},
        {"below the minimum", 10, 20, 100, 100, false, {10, 20, 1280, 853}},
        {"at the origin", 0, 0, 1400, 900, false, {0, 0, 1400, 900}},
        {"off every screen", 50000, 50000, 1400, 900, false, {150, 150, 1400, 900}},
        {"write lock held elsewhere", 300, 200, 1400, 900, true, {150, 150, 1280, 853}},
    };
    for (const auto& row : rows)
    {
        storeGeometry(row.x, row.y, row.width, row.height);
        KvGeometryWindow window;
        ASSERT_FALSE(window.window.isVisible());
        {
            std::optional<KV::Test::KvProjectDataLockHolder> writer;
            if (row.lock_held)
            {
                writer.emplace(KV::ProjectHandling::AccessType::Write);
                ASSERT_TRUE(writer->isHeld());
            }
            KV::Lifecycle::KvPostInitActions(&window.content).restoreWindowPosition();
        }
        EXPECT_TRUE(window.window.isVisible()) << row.name;
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return window.content.isShowing(); })) << row.name;
        EXPECT_EQ(window.content.getScreenBounds(), row.expected) << row.name;
    }
}

// The start cookie marks a running application: absent at start it is made;
// present, the last run ended abnormally, which is logged (an unattended
// run shows no box) and the cookie stays as this run's mark.
TEST_F(KvPostInitActionsTest, TheStartCookieMarksTheRunAndReportsAnUncleanEnd)
{
    juce::Component main;
    KV::Util::KvFile::deleteStartCookie();
    ASSERT_FALSE(KV::Util::KvFile::existsStartCookie());
    KV::Lifecycle::KvPostInitActions(&main).checkLastSessionEnd();
    EXPECT_TRUE(KV::Util::KvFile::existsStartCookie());

    KV::Config::findConfigItem<23>()->set(true, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                                          Orlisk::Typewrapper::ChangeSource::Setter);
    EXPECT_TRUE(KV::Lifecycle::KvPostInitActions::isUnattendedRun());
    KV::Lifecycle::KvPostInitActions(&main).checkLastSessionEnd();
    EXPECT_TRUE(KV::Util::KvFile::existsStartCookie());
    KV::Util::KvFile::deleteStartCookie();
}
} // namespace
