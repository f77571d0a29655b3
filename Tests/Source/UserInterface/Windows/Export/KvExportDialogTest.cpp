#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Support/KvLogCapture.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "UserInterface/Windows/Export/KvExportDialogAnalogPreview.h"
#include "UserInterface/Windows/Export/KvExportDialogIssues.h"
#include "UserInterface/Windows/Export/KvExportDialogLatheMaster.h"
#include "Source/UserInterface/Windows/Export/KvExportTestSupport.h"

namespace
{
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::ProjectStateFlags;
using KV::UI::KvExportDialog;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
using KvExportDialogTest = KV::Test::KvExportTest;

const juce::String en_dash = juce::String::charToString(0x2013);

// A new dialog offers the three exports, the lathe master chosen, laid out
// in its 500 x 300 window; the high-density choice is not shown.
TEST_F(KvExportDialogTest, SelectionOffersThreeExportsWithTheLatheMasterChosen)
{
    auto& d = openDialog();
    EXPECT_EQ(m_window->getName(), "Project Export");
    EXPECT_EQ(d.getWidth(), 500);
    EXPECT_EQ(d.getHeight(), 300);

    struct Row
    {
        KV::UI::KvToggleButton& toggle;
        juce::Label& label;
        const char* title;
        const char* description;
        bool on;
        int y;
    };
    const Row rows[] = {
        {d.issuesButton(), d.issuesLabel(), "Issue List", "Export a list of issues identified by the analysis.", false,
         25},
        {d.previewButton(), d.previewLabel(), "Analog Preview",
         "Export the simulated analog stylus reproduction of the groove.", false, 100},
        {d.latheMasterButton(), d.latheMasterLabel(), "Analog Lathe Master",
         "Export a digital master track and auxiliary data for the analog cutting process.", true, 175},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(row.toggle.getText(), row.title);
        EXPECT_EQ(row.label.getText(), row.description);
        EXPECT_EQ(row.toggle.getToggleState(), row.on);
        EXPECT_EQ(row.toggle.getBounds(), juce::Rectangle<int>(50, row.y, 430, 25));
        EXPECT_EQ(row.label.getBounds(), juce::Rectangle<int>(70, row.y + 25, 430, 25));
        EXPECT_TRUE(row.toggle.isShowing());
    }
    EXPECT_EQ(d.nextButton().getBounds(), juce::Rectangle<int>(380, 255, 100, 25));
    EXPECT_EQ(d.cancelButton().getBounds(), juce::Rectangle<int>(270, 255, 100, 25));
    EXPECT_EQ(d.nextButton().getButtonText(), "Next");
    EXPECT_EQ(d.cancelButton().getButtonText(), "Cancel");
    EXPECT_EQ(d.vantrelMasterButton().getParentComponent(), nullptr);

    // A click never turns the chosen toggle off: one choice is always on.
    KV::Test::clickMouse(d.previewButton(), {8, 12});
    KV::Test::clickMouse(d.previewButton(), {8, 12});
    EXPECT_TRUE(d.previewButton().getToggleState());
    EXPECT_FALSE(d.latheMasterButton().getToggleState());
    EXPECT_FALSE(d.issuesButton().getToggleState());
}

struct PageRow
{
    const char* window_title;
    int height;
    std::function<bool(juce::Component*)> is_page;
};

// Next retitles the window after the choice's button text and shows its page
// at the dialog's width (the preview at the dialog's size); Back brings the
// choice back at 500 x 300 with the same choice made. Return is Next's key,
// and then the page's Export key alone.
TEST_F(KvExportDialogTest, NextShowsTheChosenPageAndBackBringsTheChoiceBack)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    auto& d = openDialog();
    struct Row
    {
        KV::UI::KvToggleButton& toggle;
        const char* suffix;
        int height;
        std::function<bool(juce::Component*)> is_page;
    };
    const Row rows[] = {
        {d.issuesButton(), "Issues", 500,
         [](juce::Component* c) { return dynamic_cast<KV::UI::KvExportDialogIssues*>(c) != nullptr; }},
        {d.previewButton(), "Preview", 500,
         [](juce::Component* c) { return dynamic_cast<KV::UI::KvExportDialogAnalogPreview*>(c) != nullptr; }},
        {d.latheMasterButton(), "Analog Lathe Master", 500,
         [](juce::Component* c) { return dynamic_cast<KV::UI::KvExportDialogLatheMaster*>(c) != nullptr; }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.suffix);
        auto* page = next<juce::Component>(row.toggle);
        ASSERT_TRUE(row.is_page(page));
        EXPECT_EQ(m_window->getName(), "Project Export " + en_dash + " " + row.suffix);
        EXPECT_EQ(page->getBounds(), juce::Rectangle<int>(0, 0, 500, row.height));
        EXPECT_EQ(d.getWidth(), 500);
        EXPECT_EQ(d.getHeight(), row.height);
        EXPECT_EQ(m_window->getContentComponent()->getHeight(), row.height);
        EXPECT_FALSE(d.nextButton().isShowing()) << "the choice's controls lie hidden under the page";
        ASSERT_TRUE(back(*page));
        EXPECT_EQ(d.page(), nullptr);
        EXPECT_EQ(m_window->getName(), "Project Export");
        EXPECT_EQ(d.getWidth(), 500);
        EXPECT_EQ(d.getHeight(), 300);
        EXPECT_TRUE(row.toggle.getToggleState());
        EXPECT_TRUE(d.nextButton().isShowing());
    }

    // Return presses Next once; on the page, Return is Export's alone (the
    // issue page's export here writes its report and hides the window).
    KV::Test::clickMouse(d.issuesButton(), {8, 12});
    // Shortcuts react to the key as the X server has it down: real key events.
    ASSERT_TRUE(KV::Test::pressKeysThroughXServer(d, {"Return"}));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return d.page() != nullptr; }));
    auto* issues = dynamic_cast<KV::UI::KvExportDialogIssues*>(d.page());
    ASSERT_NE(issues, nullptr);
    issues->settings().m_export_path.set(m_export_root, ChangeOptions::None, ChangeSource::Setter);
    juce::Component::SafePointer<juce::Component> issues_page(issues);
    ASSERT_TRUE(KV::Test::pressKeysThroughXServer(*issues, {"Return"}));
    ASSERT_TRUE(windowGone());
    ASSERT_EQ(exportFolders().size(), 1);
    EXPECT_TRUE(exportFolders()[0].getChildFile("Issues.html").existsAsFile());
}

// After Next the window grows to the page's height: the screen shows the
// whole page, the part below the choice's old height too, with no other X
// event arriving to help it along.
TEST_F(KvExportDialogTest, TheWholeGrownWindowIsPaintedAfterNext)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    auto& d = openDialog();
    ASSERT_FALSE(KV::Test::captureRootWindowWhen([&](const juce::Image& screen)
                                                 { return KV::Test::showsComponent(screen, *m_window); })
                     .isNull());
    for (auto* choice : {&d.issuesButton(), &d.previewButton(), &d.latheMasterButton()})
    {
        SCOPED_TRACE(choice->getButtonText());
        auto* page = next<juce::Component>(*choice);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(m_window->getContentComponent()->getHeight(), 500);
        const juce::Image shot = KV::Test::captureWhenScreenShows(*m_window);
        KV::Test::writeArtefact(shot, "export_after_next_" + choice->getButtonText().replace(" ", "_") + ".png");
        EXPECT_TRUE(KV::Test::showsComponent(shot, *m_window)) << "part of the page is left unpainted";
        ASSERT_TRUE(back(*page));
    }
}

// CloseDialog with the export dialog's id ends its window with 2 (and the
// window is deleted with the dialog); any other id leaves it open.
TEST_F(KvExportDialogTest, CloseDialogWithItsIdEndsTheWindowWithTwo)
{
    openDialog();
    KV::Test::KvModalResult result;
    juce::ModalComponentManager::getInstance()->attachCallback(m_window, result.callback());
    for (const auto id : {KV::UI::KvDialogId::ProjectInfo, KV::UI::KvDialogId::Preset})
    {
        KV::Messaging::KvMessageHandler::postMessageAsync(new KvExportDialog::MessageCloseDialog(id));
    }
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_FALSE(result.hasResult());
    ASSERT_NE(m_window, nullptr);

    KV::Messaging::KvMessageHandler::postMessageAsync(new KvExportDialog::MessageCloseDialog(KV::UI::KvDialogId::Export));
    ASSERT_TRUE(result.waitForResult());
    EXPECT_EQ(result.result(), 2);
    EXPECT_TRUE(windowGone());
    EXPECT_EQ(m_dialog, nullptr);
}

// Two sides with a groove of 300 samples, the project's groove current.
class KvGrooveExportTest : public KvExportDialogTest
{
public:
    KvGrooveExportTest()
    {
        makeSides({{"A", {{"one", 100}}}, {"B", {{"two", 100}}}});
        setGroove("A", 300);
        setGroove("B", 300);
        projectState().addFlag(ProjectStateFlags::HasGrooveData);
        projectState().removeFlag(ProjectStateFlags::GrooveNeedsUpdate);
        m_folder = m_export_root.getChildFile("grooves");
        m_folder.createDirectory();
        m_chosen = m_folder.getChildFile("Mix.grv");
    }

    void setGroove(const juce::String& label, int samples)
    {
        editProject(
            [&](const auto& access)
            {
                for (auto& side : access.getProjectData().getSidesRef())
                    if (side.getLabel() == label)
                    {
                        KV::Data::KvGrooveBuffer groove(samples);
                        groove.start_radius = 146.0f;
                        groove.samples_per_revolution = 100;
                        groove.sample_rate = 96000.0;
                        for (int i = 0; i < samples; ++i)
                        {
                            groove.setSample(0, i, 0.01f * std::sin(0.03f * static_cast<float>(i)));
                            groove.setSample(1, i, 0.01f * std::cos(0.05f * static_cast<float>(i)));
                            groove.setSample(2, i, 0.1f);
                            groove.setSample(3, i, 0.02f);
                        }
                        groove.processRadius(0, samples);
                        side.getGrooveBufferRef() = groove;
                    }
            });
    }

    void setSpeedAndEquidistance(KV::Data::KvPlaybackSpeed speed, bool equidistant)
    {
        editProject(
            [&](const auto& access)
            {
                auto& settings = access.getProjectSettings();
                settings.m_layout_settings.m_record_settings.m_playback_speed.set(speed, ChangeOptions::None,
                                                                                  ChangeSource::Setter);
                settings.m_debug_settings.m_debug_equidistant_groove.set(equidistant, ChangeOptions::None,
                                                                         ChangeSource::Setter);
            });
    }

    static std::uint64_t flagsOf(const juce::File& file)
    {
        juce::MemoryBlock bytes;
        if (!file.loadFileAsData(bytes) || bytes.getSize() < 16)
            return 0;
        std::uint64_t flags = 0;
        for (int i = 7; i >= 0; --i)
            flags = (flags << 8) | static_cast<std::uint8_t>(bytes[static_cast<size_t>(8 + i)]);
        return flags;
    }

    int messages(const std::string& title) const
    {
        int n = 0;
        for (const auto& question : m_user->questions())
            n += question == "Message:" + title ? 1 : 0;
        return n;
    }

    juce::File m_folder;
};

struct FlagsRow
{
    KV::Data::KvPlaybackSpeed speed;
    bool equidistant;
    std::uint64_t flags;
};

// One groove file per side next to the chosen file, named by the chosen name
// without its extension; the chosen file itself is not made. The format word
// follows the playback speed and the equidistant setting.
TEST_F(KvGrooveExportTest, OneGrooveFilePerSideWithTheFlagsOfSpeedAndEquidistance)
{
    setTitle("Mix: live");
    auto& d = openDialog();
    const FlagsRow rows[] = {
        {KV::Data::KvPlaybackSpeed::ThirtyThree, false, 0x10101},
        {KV::Data::KvPlaybackSpeed::FourtyFive, false, 0x10102},
        {KV::Data::KvPlaybackSpeed::ThirtyThree, true, 0x10401},
        {KV::Data::KvPlaybackSpeed::FourtyFive, true, 0x10402},
        {KV::Data::KvPlaybackSpeed::Custom, false, 0x10102},
    };
    const juce::String chosen_names[] = {"Mix.grv", "Mix", "Mix.wav"};
    int row_number = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row_number);
        setSpeedAndEquidistance(row.speed, row.equidistant);
        m_chosen = m_folder.getChildFile(chosen_names[row_number % 3]);
        m_user->answerReplaceFiles(true);
        EXPECT_TRUE(d.exportVantrelMaster());
        ASSERT_TRUE(exportEnds(&d.nextButton()));
        EXPECT_EQ(namesIn(m_folder), juce::StringArray({"Mix - Side A.grv", "Mix - Side B.grv"}));
        for (const char* name : {"Mix - Side A.grv", "Mix - Side B.grv"})
            EXPECT_EQ(flagsOf(m_folder.getChildFile(name)), row.flags) << name;
        ++row_number;
    }
    ASSERT_FALSE(m_requests.empty());
    EXPECT_EQ(m_requests[0].title, juce::String::fromUTF8("Save as\u2026"));
    EXPECT_EQ(m_requests[0].pattern, "*.grv");
    EXPECT_TRUE(m_requests[0].save);
    EXPECT_EQ(m_requests[0].start_folder.getFileName(), "Mix live.grv");
    EXPECT_EQ(messages("Export Finished"), static_cast<int>(std::size(rows)));
    EXPECT_NE(m_window, nullptr) << "the dialog stays on the choice";
}

// Next with the (hidden) high-density choice runs the export and stays on the choice.
TEST_F(KvGrooveExportTest, NextWithTheHiddenChoiceExportsAndStaysOnTheChoice)
{
    auto& d = openDialog();
    d.vantrelMasterButton().setToggleState(true, juce::dontSendNotification);
    d.latheMasterButton().setToggleState(false, juce::dontSendNotification);
    KV::Test::clickMouse(d.nextButton());
    ASSERT_TRUE(exportEnds(&d.nextButton()));
    EXPECT_EQ(d.page(), nullptr);
    EXPECT_EQ(m_window->getName(), "Project Export");
    EXPECT_EQ(namesIn(m_folder), juce::StringArray({"Mix - Side A.grv", "Mix - Side B.grv"}));
}

// Existing groove files are replaced only after one question naming them:
// No keeps them (and writes no other side), Yes replaces them.
TEST_F(KvGrooveExportTest, ExistingGrooveFilesAreReplacedOnlyAfterOneQuestion)
{
    auto& d = openDialog();
    const juce::File old_a = m_folder.getChildFile("Mix - Side A.grv");
    ASSERT_TRUE(old_a.replaceWithText("old"));

    m_user->answerReplaceFiles(false);
    EXPECT_FALSE(d.exportVantrelMaster());
    EXPECT_EQ(old_a.loadFileAsString(), "old");
    EXPECT_FALSE(m_folder.getChildFile("Mix - Side B.grv").exists());

    m_user->answerReplaceFiles(true);
    EXPECT_TRUE(d.exportVantrelMaster());
    ASSERT_TRUE(exportEnds(&d.nextButton()));
    EXPECT_NE(old_a.loadFileAsString(), "old");
    EXPECT_EQ(flagsOf(old_a), 0x10101u);
    const auto asked = m_user->questions();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "ReplaceFiles:Mix - Side A.grv"), 2);
}

struct RefusalRow
{
    const char* name;
    std::function<void(KvGrooveExportTest&)> arrange;
};

// Sides without a current groove are refused with a message and nothing is
// written; a busy lock is reported as error 207 and no chooser opens; a
// dismissed chooser writes nothing. The dialog stays on the choice.
TEST_F(KvGrooveExportTest, NothingIsWrittenWithoutACurrentGrooveABusyLockOrAChosenFile)
{
    auto& d = openDialog();
    const RefusalRow rows[] = {
        {"no groove data", [](KvGrooveExportTest&) { projectState().removeFlag(ProjectStateFlags::HasGrooveData); }},
        {"groove needs update", [](KvGrooveExportTest&) { projectState().addFlag(ProjectStateFlags::GrooveNeedsUpdate); }},
        {"side B without groove", [](KvGrooveExportTest& t) { t.setGroove("B", 0); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.arrange(*this);
        const int before = messages("Error");
        EXPECT_FALSE(d.exportVantrelMaster());
        EXPECT_EQ(messages("Error"), before + 1);
        EXPECT_TRUE(namesIn(m_folder).isEmpty());
        projectState().addFlag(ProjectStateFlags::HasGrooveData);
        projectState().removeFlag(ProjectStateFlags::GrooveNeedsUpdate);
        setGroove("B", 300);
    }

    KV::Test::KvLogCapture log;
    d.vantrelMasterButton().setToggleState(true, juce::dontSendNotification);
    d.latheMasterButton().setToggleState(false, juce::dontSendNotification);
    {
        KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        const auto requests = m_requests.size();
        KV::Test::clickMouse(d.nextButton());
        EXPECT_EQ(log.count("ErrorCode::Internal::TryLockError (Code:207)"), 1);
        EXPECT_EQ(m_requests.size(), requests);
    }
    EXPECT_TRUE(namesIn(m_folder).isEmpty());

    m_chosen = juce::File();
    EXPECT_FALSE(d.exportVantrelMaster());
    EXPECT_TRUE(namesIn(m_folder).isEmpty());
    EXPECT_NE(m_window, nullptr);
}

// Side labels never steer the files out of the chosen folder; two sides that
// would share a file name are an error before anything is written.
TEST_F(KvGrooveExportTest, HostileLabelsStayInTheFolderAndTwoSidesNeverShareAFile)
{
    makeSides({{"../x", {{"one", 100}}}, {"x/../../y", {{"two", 100}}}});
    setGroove("../x", 300);
    setGroove("x/../../y", 300);
    auto& d = openDialog();
    EXPECT_TRUE(d.exportVantrelMaster());
    ASSERT_TRUE(exportEnds(&d.nextButton()));
    EXPECT_EQ(namesIn(m_folder), juce::StringArray({"Mix - Side ..x.grv", "Mix - Side x....y.grv"}));
    EXPECT_EQ(namesIn(m_export_root).size(), namesIn(m_folder).size() + 1) << "nothing beside the folder";

    m_folder.deleteRecursively();
    m_folder.createDirectory();
    makeSides({{"a/b", {{"one", 100}}}, {"ab", {{"two", 100}}}});
    setGroove("a/b", 300);
    setGroove("ab", 300);
    KV::Test::KvLogCapture log;
    d.vantrelMasterButton().setToggleState(true, juce::dontSendNotification);
    d.latheMasterButton().setToggleState(false, juce::dontSendNotification);
    KV::Test::clickMouse(d.nextButton());
    EXPECT_EQ(log.count("(Code:54)"), 1);
    EXPECT_TRUE(namesIn(m_folder).isEmpty());
}
} // namespace
