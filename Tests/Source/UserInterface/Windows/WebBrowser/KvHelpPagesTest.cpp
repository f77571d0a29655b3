#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/wait.h>

#include <regex>
#include <set>
#include <utility>
#include <string>

#include "InterfaceManagement/InterfaceManager.h"
#include "Support/KvBuildVersion.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvChildProcess.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvScreenChange.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Common/KvIDialogs.h"
#include "UserInterface/Windows/WebBrowser/KvHelpNavigation.h"
#include "UserInterface/Windows/WebBrowser/KvWebBrowserDialog.h"
#include "Utilities/KvFile.h"

// The help pages as the build gathers them, read as files: what the help view
// would load, what each "Show Help…" button asks for, and the HTML check.
namespace
{
const juce::File built_pages(KV_HELP_PAGES_DIR);
const char* const page_names[] = {"help@2x.html", "whatsnew@1x.html", "whatsnew@2x.html", "acknowledgements.html"};

std::set<std::string> capturesOf(const std::string& text, const std::regex& pattern)
{
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        found.insert((*it)[1].str());
    return found;
}

std::set<std::string> idsOf(const juce::File& page)
{
    return capturesOf(page.loadFileAsString().toStdString(), std::regex(R"re(\sid="([^"]+)")re"));
}

// Every section a dialog's "Show Help…" asks for: showHelp(parent, "anchor") in the sources.
std::set<std::string> anchorsShownByTheSources()
{
    std::set<std::string> anchors;
    const std::regex call(R"re(showHelp\s*\([^;()]*,\s*"([^"]*)"\s*\))re");
    for (const auto& entry : juce::RangedDirectoryIterator(juce::File(KV_SOURCE_TREE), true, "*.cpp;*.h"))
        for (const auto& anchor : capturesOf(entry.getFile().loadFileAsString().toStdString(), call))
            anchors.insert(anchor);
    return anchors;
}

TEST(KvHelpPagesTest, EveryShowHelpAnchorIsASectionOfTheGuide)
{
    const auto anchors = anchorsShownByTheSources();
    ASSERT_TRUE(anchors.count("project-settings")) << "the layout settings dialog's button is found";
    const auto ids = idsOf(built_pages.getChildFile("help@2x.html"));
    for (const auto& anchor : anchors)
        EXPECT_TRUE(ids.count(anchor)) << "no section with id \"" << anchor << "\" in the user guide";
}

// The pages work offline: every stylesheet, picture and link is a file of the
// help folder, and a link's section exists in its page.
TEST(KvHelpPagesTest, EveryReferenceOfEveryPageIsALocalFileAndSection)
{
    const std::regex reference(R"re(\s(?:href|src)="([^"]*)")re");
    for (const char* name : page_names)
    {
        const juce::File page = built_pages.getChildFile(name);
        ASSERT_TRUE(page.existsAsFile()) << name;
        for (const auto& target : capturesOf(page.loadFileAsString().toStdString(), reference))
        {
            SCOPED_TRACE(std::string(name) + " refers to " + target);
            EXPECT_EQ(target.find(':'), std::string::npos) << "no scheme: nothing from outside";
            EXPECT_NE(target.rfind("//", 0), 0u);
            const auto hash = target.find('#');
            const juce::File file = hash == 0 ? page : built_pages.getChildFile(target.substr(0, hash));
            ASSERT_TRUE(file.existsAsFile());
            ASSERT_TRUE(file.isAChildOf(built_pages));
            if (hash != std::string::npos)
            {
                EXPECT_TRUE(idsOf(file).count(target.substr(hash + 1)));
            }
        }
    }
}

TEST(KvHelpPagesTest, EveryPagePassesTheHtmlCheck)
{
    for (const char* name : page_names)
    {
        const juce::File report = juce::File::createTempFile(".tidy");
        KV::Test::KvChildProcess tidy({"tidy", "-e", "-q", built_pages.getChildFile(name).getFullPathName().toStdString()},
                                      report.getFullPathName().toStdString());
        ASSERT_TRUE(tidy.started());
        const auto status = tidy.waitForExit(std::chrono::seconds(60));
        ASSERT_TRUE(status.has_value()) << "tidy did not end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << name << " (tidy from scripts/setup):\n" << report.loadFileAsString();
        report.deleteFile();
    }
}

// What's New and the acknowledgements name the version the build sets, as
// the about box does.
TEST(KvHelpPagesTest, WhatsNewAndTheAcknowledgementsNameTheBuildsVersion)
{
    const std::string version = KV::Test::projectVersion();
    const std::pair<const char*, std::string> cases[] = {
        {"whatsnew@1x.html", "<h1>What's New in Kelvane " + version + "</h1>"},
        {"whatsnew@2x.html", "<h1>What's New in Kelvane " + version + "</h1>"},
        {"acknowledgements.html", "<p>Kelvane " + version + " is built with"},
    };
    for (const auto& [name, text] : cases)
        EXPECT_TRUE(built_pages.getChildFile(name).loadFileAsString().contains(text)) << name << ": " << text;
}

class KvHelpPagesViewTest : public KV::Test::KvUITest
{
protected:
    void SetUp() override
    {
        m_help = m_components.home().getChildFile(".local/share/Kelvane/Help");
        ASSERT_TRUE(built_pages.copyDirectoryTo(m_help));
        ASSERT_EQ(KV::Util::KvFile::getHelpDirectory(), m_help);
    }

    static bool loads(KV::UI::KvWebBrowserComponent& browser)
    {
        // The web process is slow under the sanitizers, but it ends.
        return KV::Test::pumpMessageLoopUntil([&] { return !browser.isLoading(); }, std::chrono::seconds(90)) &&
               !browser.hasNetworkError();
    }

    // The page's heading at the top of the window: the page itself is painted
    // (the view's waiting text, in the same colour, stands in the middle).
    static juce::Image shotOfThePage(const juce::Component& window)
    {
        const auto area = window.getScreenBounds();
        juce::Image shot;
        const bool painted = KV::Test::pumpMessageLoopUntil(
            [&] {
                shot = KV::Test::captureRootWindow().getClippedImage(area);
                return KV::Test::areaHoldsColour(shot, {0, 0, shot.getWidth(), 110}, juce::Colour(0xFFD8D852), 8);
            },
            std::chrono::seconds(20));
        return painted ? shot : juce::Image();
    }

    // One page in a help window of its own, each page in a test of its own.
    void expectThePageLoads(const char* name)
    {
        KV::Test::KvRunningComponents::useWebProcesses();
        KV::UI::KvWebBrowserDialog window(name, KV::UI::KvHelpNavigation::pageAddress(m_help.getChildFile(name)),
                                          false);
        window.centreWithSize(680, 700);
        window.setVisible(true);
        ASSERT_TRUE(loads(window.getBrowser())) << name;
        const juce::Image shot = shotOfThePage(window);
        ASSERT_TRUE(shot.isValid()) << name << " is not painted";
        KV::Test::writeArtefact(shot, juce::String("help_page_") + name + ".png");
    }

    juce::File m_help;
};

TEST_F(KvHelpPagesViewTest, TheUserGuideLoads)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    expectThePageLoads("help@2x.html");
}

TEST_F(KvHelpPagesViewTest, WhatsNewAtScaleOneLoads)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    expectThePageLoads("whatsnew@1x.html");
}

TEST_F(KvHelpPagesViewTest, WhatsNewAtScaleTwoLoads)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    expectThePageLoads("whatsnew@2x.html");
}

TEST_F(KvHelpPagesViewTest, TheAcknowledgementsLoad)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    expectThePageLoads("acknowledgements.html");
}

// A dialog's "Show Help…" scrolls the guide to its section.
TEST_F(KvHelpPagesViewTest, ShowHelpScrollsTheGuideToTheSection)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    auto* help = KV::Test::showHelpInRealView();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(loads(help->getBrowser())) << "help@2x.html";
    const juce::Image top = shotOfThePage(*help);
    ASSERT_TRUE(top.isValid()) << "the guide is not painted";

    InterfaceManager().getInterface<KV::UI::KvIDialogs>()->showHelp(nullptr, "project-settings");
    ASSERT_TRUE(loads(help->getBrowser())) << "help@2x.html#project-settings";
    const auto area = help->getScreenBounds();
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return KV::Test::countChangedPixels(top, KV::Test::captureRootWindow().getClippedImage(area)) > 1000; },
        std::chrono::seconds(20)))
        << "the view moved to the section";
    KV::Test::writeArtefact(KV::Test::captureRootWindow().getClippedImage(area), "help_project_settings.png");
}

// Asked for from an always-on-top window (a settings window), the guide
// opens in that window's layer, in place of the one open in the main window's,
// and shows its page there.
TEST_F(KvHelpPagesViewTest, TheGuideShowsItsPageInTheLayerOfAnAlwaysOnTopWindow)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    auto* help = KV::Test::showHelpInRealView();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(loads(help->getBrowser())) << "help@2x.html";
    ASSERT_TRUE(shotOfThePage(*help).isValid()) << "the guide is not painted";
    ASSERT_FALSE(help->isAlwaysOnTop());

    juce::Component on_top;
    on_top.setAlwaysOnTop(true);
    on_top.setBounds(20, 20, 200, 100);
    on_top.addToDesktop(0);
    on_top.setVisible(true);
    InterfaceManager().getInterface<KV::UI::KvIDialogs>()->showHelp(&on_top, {});
    help = dynamic_cast<KV::UI::KvWebBrowserDialog*>(KV::Test::findDialogWindow("Kelvane Help"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isAlwaysOnTop());
    ASSERT_TRUE(loads(help->getBrowser())) << "help@2x.html";
    const juce::Image shot = shotOfThePage(*help);
    ASSERT_TRUE(shot.isValid()) << "the guide is not painted in its new layer";
    KV::Test::writeArtefact(shot, "help_on_top.png");
}
} // namespace
