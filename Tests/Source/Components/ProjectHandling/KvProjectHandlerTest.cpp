/*
 * Runs the real project handler in the headless environment and checks two side effects: the side
 * and track list it logs after a save, and the application settings file it writes when none
 * exists. The log test filters the captured lines down to the list, since other modules and
 * messages share the same log.
 */
#include "KvProjectHandlingTestEnvironment.h"

#include "Components/FileHandlers/ProjectFiles/KvProjectFileHandler.h"
#include "Components/ProjectHandling/KvProjectProcessing.h"
#include "Infrastructure/Threading/KvSynchronizationId.h"
#include "Support/KvLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace KV::Test;

class KvProjectHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_env.isReady());
        ASSERT_TRUE(m_env.startFirstProject());
    }

    // The texts of the side and track list, in the order logged.
    static std::vector<std::string> listLines(const KvLogCapture& log)
    {
        // A small state machine: the heading opens the list, and the first tagged text without a
        // three-space indent closes it. Lines without the tag are skipped and do not close it.
        std::vector<std::string> texts;
        bool in_list = false;
        for (auto line : log.lines())
        {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            // The logger's own fields come before the module tag and differ
            // with the log format; the text follows the tag.
            static const std::string module_tag = "[ProjectHan] ";
            const auto tag = line.find(module_tag);
            if (tag == std::string::npos)
                continue;
            const std::string text = line.substr(tag + module_tag.size());
            if (text == "Side and track list:")
                in_list = true;
            else if (text.rfind("   ", 0) != 0)
                in_list = false;
            if (in_list)
                texts.push_back(text);
        }
        return texts;
    }

    KvProjectHandlingTestEnvironment m_env;
};

TEST_F(KvProjectHandlerTest, LogsTheSidesAndTracksWhenProjectProcessingEnds)
{
    // The log prints the master name, not the title, so "One" does not appear in the expected
    // lines.
    m_env.addTrack(0, "master0001", "One", 4410);
    m_env.addTrack(0, "master0002", "Two", 2205);
    m_env.addTrack(1, "master0003", "Three", 1000);

    // Capturing starts after the tracks are added, so earlier output cannot enter the list.
    KvLogCapture log;
    m_env.post(std::make_shared<KV::ProjectHandling::KvEventSaveProject>(m_env.home().getChildFile("list.groove"),
                                                                         KV::Threading::SynchronizationId::SaveProject));
    ASSERT_TRUE(m_env.waitUntilIdle());
    // Six lines are the heading, two sides and three tracks. Waiting for at least six lets surplus
    // lines show up in the comparison below.
    ASSERT_TRUE(pumpMessageLoopUntil([&log] { return listLines(log).size() >= 6; }));

    const std::vector<std::string> expected{"Side and track list:", "   SideIndex:0",
                                            "      TrackIndex:0, Name:master0001, SamplesCount:4410",
                                            "      TrackIndex:1, Name:master0002, SamplesCount:2205",
                                            "   SideIndex:1", "      TrackIndex:0, Name:master0003, SamplesCount:1000"};
    EXPECT_EQ(listLines(log), expected);
}

TEST_F(KvProjectHandlerTest, MissingApplicationSettingsFileIsWrittenFromMemory)
{
    const juce::File settings = KvProjectFileHandler::getApplicationSettingsFile();
    settings.deleteFile();
    // Makes sure the file found later was written by the call under test.
    ASSERT_FALSE(settings.exists());

    m_env.handler().loadApplicationSettings();

    EXPECT_TRUE(settings.existsAsFile());
    EXPECT_GT(settings.getSize(), 0);
}
} // namespace
