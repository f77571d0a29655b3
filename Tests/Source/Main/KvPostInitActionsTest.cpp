#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

#include "Components/Lifecycle/KvExceptionHandler.h"
#include "Components/Lifecycle/KvPostInitActions.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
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
// values, the default place for a geometry off every screen, moved (and
// only when larger, made smaller) to lie whole within the screen's free
// area, and the default place (the window still shows) when another thread
// holds the write lock.
TEST_F(KvPostInitActionsTest, RestoresTheWindowWhereItWasWithinTheLimits)
{
    struct Row
    {
        const char* name;
        int x, y, width, height;
        bool lock_held;
        juce::Rectangle<int> expected; // the content's screen bounds
    };
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    ASSERT_GE(area.getWidth(), 1500);
    ASSERT_GE(area.getHeight(), 1050);
    const int right = area.getRight();
    const int bottom = area.getBottom();
    const Row rows[] = {
        {"partly below the screen", 300, bottom - 300, 1400, 900, false, {300, bottom - 900, 1400, 900}},
        {"partly right of the screen", right - 700, 100, 1400, 900, false, {right - 1400, 100, 1400, 900}},
        {"larger than the screen", area.getX(), area.getY(), area.getWidth() + 400, area.getHeight() + 300, false,
         area},
        {"nothing stored", 0, 0, 0, 0, false, {150, 150, 1280, 853}},
        {"stored", 300, 100, 1400, 900, false, {300, 100, 1400, 900}},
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

struct CrashOfferRow
{
    const char* name;
    bool cookie;      // the last run left its start cookie
    bool report;      // and a crash report
    const char* button; // the answer; null: no box expected
    const char* title;  // of the one box
    bool dialog;        // the crash-log dialog opens
    bool unattended = false;
};

// At the next start after a crash one box offers the crash log, the main
// window standing: the crash handler's box when the crashed run left its
// report (which is gone once shown; an unattended start leaves it for the
// next one), else the start cookie's box. "Send" opens the crash-log dialog.
// Nothing is shown from the signal handler: the report here is planted as a
// crashed run leaves it.
TEST_F(KvPostInitActionsTest, TheNextStartAfterACrashOffersTheCrashLogOnce)
{
    const CrashOfferRow rows[] = {
        {"clean end", false, false, nullptr, "", false},
        {"cookie only, ignored", true, false, "Ignore", "Oh no! :(", false},
        {"cookie only, sent", true, false, "Send\u2026", "Oh no! :(", true},
        {"report only, sent", false, true, "Send...", "Oh no!", true},
        {"cookie and report, cancelled", true, true, "Cancel", "Oh no!", false},
        {"unattended: the report waits", true, true, nullptr, "", false, true},
        {"the waiting report, sent", true, false, "Send...", "Oh no!", true},
    };
    const juce::TemporaryFile temporary;
    const juce::File folder = temporary.getFile();
    ASSERT_TRUE(folder.createDirectory());
    using KV::ExceptionHandling::KvExceptionHandler;
    const juce::File previous = folder.getChildFile(KvExceptionHandler::PreviousCrashReportFilename);
    juce::Component main;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        KV::Config::findConfigItem<23>()->set(row.unattended, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                                              Orlisk::Typewrapper::ChangeSource::Setter);
        ASSERT_EQ(KV::Lifecycle::KvPostInitActions::isUnattendedRun(), row.unattended);
        if (row.report)
        {
            ASSERT_TRUE(folder.getChildFile(KvExceptionHandler::CrashReportFilename)
                            .replaceWithText("         -----   Crash information   -----\n"));
        }
        // What start-up does before the window exists: the report is set aside.
        const bool waiting = previous.existsAsFile();
        KvExceptionHandler::registerExceptionHandler(folder, juce::File());
        ASSERT_EQ(KvExceptionHandler::getPreviousCrashReport().empty(), !row.report && !waiting);
        if (row.cookie)
            KV::Util::KvFile::createStartCookie();
        else
            KV::Util::KvFile::deleteStartCookie();

        juce::String seen_title;
        juce::Component* first = nullptr;
        std::optional<KV::Test::KvDialogAnswerer> answer;
        if (row.button != nullptr)
        {
            answer.emplace([] { return KV::Test::findAlertWindow(); }, juce::CharPointer_UTF8(row.button));
            answer->inspectBeforeAnswering([&](juce::Component& box) {
                seen_title = box.getName();
                first = &box;
            });
        }
        // Any further box is a fault: answered, so the test ends.
        KV::Test::KvDialogAnswerer second(
            [&]() -> juce::Component* {
                if (answer && !answer->hasAnswered())
                    return nullptr;
                auto* box = KV::Test::findAlertWindow();
                return box != nullptr && box != first ? box : nullptr;
            },
            juce::KeyPress(juce::KeyPress::escapeKey));
        KV::Lifecycle::KvPostInitActions(&main).checkLastSessionEnd();

        if (answer)
        {
            EXPECT_TRUE(answer->hasAnswered());
        }
        EXPECT_EQ(seen_title.toStdString(), std::string(row.title));
        EXPECT_FALSE(second.hasAnswered()) << "a second box";
        auto* dialog = KV::Test::findDialogWindow("Crash Log Dialog");
        EXPECT_EQ(dialog != nullptr, row.dialog);
        if (dialog != nullptr)
        {
            // The report is the first file the dialog lists, and stays until it closes.
            const bool with_report = row.report || waiting;
            EXPECT_EQ(previous.existsAsFile(), with_report);
            const auto views = KV::Test::childrenOfType<juce::Viewport>(*dialog->getContentComponent());
            ASSERT_EQ(views.size(), 1u);
            const auto* list = dynamic_cast<juce::Label*>(views[0]->getViewedComponent());
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->getText().startsWith(juce::String("Files:\n") + KvExceptionHandler::PreviousCrashReportFilename),
                      with_report)
                << list->getText();
            dialog->closeButtonPressed();
            // The report goes once the dialog's modal state has ended.
            EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
                [&] { return !KV::Test::findDialogWindow("Crash Log Dialog") && !previous.existsAsFile(); }));
        }
        EXPECT_TRUE(KV::Util::KvFile::existsStartCookie()) << "the cookie marks this run";
        EXPECT_EQ(previous.existsAsFile(), row.unattended) << "a report shown is gone, one not shown waits";
        EXPECT_EQ(KvExceptionHandler::getPreviousCrashReport().empty(), !row.unattended);
    }
    KV::Util::KvFile::deleteStartCookie();
    folder.deleteRecursively();
}
} // namespace
