#include <gtest/gtest.h>


#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "Source/Test/KvSelfTestApplication.h"
#include "Support/KvLogCapture.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_FunctionalityTest.h"
#include "Test/TestData/KvTestData.h"
#include "Test/TestData/KvTestDataCatalogue.h"
#include "Test/TestData/KvTestDataGenerator.h"
#include "Test/TestData/KvTestingPaths.h"

namespace
{
using KV::Test::AutomatedTest::KvAutomatedTestCases_FunctionalityTest;
using KV::Test::Util::KvTestingDataFiles;
namespace TestData = KV::Test::AutomatedTest::TestData;

// The names of the test commands started while the capture ran, in order.
std::vector<std::string> functionalityStartedCommands(const KV::Test::KvLogCapture& log)
{
    static const std::regex started(R"(Start executing test \(count:\d+\) : (\w+))");
    std::vector<std::string> names;
    for (const auto& line : log.lines())
    {
        std::smatch match;
        if (std::regex_search(line, match, started))
            names.push_back(match[1]);
    }
    return names;
}

// The first n files of the 1234 folder, the first file again after the sixth.
KvTestingDataFiles functionalityFirstFiles(int count)
{
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i)
        files.push_back(TestData::AudioFiles48_24_wav.m_files[static_cast<std::size_t>(i % 6)]);
    return KvTestingDataFiles("first " + std::to_string(count), TestData::AudioFiles48_24_wav.m_location,
                              TestData::AudioFiles48_24_wav.m_folder, files);
}

// The application in-process with a test-data folder of its own holding the
// generated 1234 set (ci lengths), and the functionality cases.
class KvAutomatedTestCasesFunctionalityTest : public KV::Test::KvSelfTestApplication
{
protected:
    void SetUp() override
    {
        KvSelfTestApplication::SetUp();
        if (HasFatalFailure())
            return;
        const juce::File cloud = m_components.home().getChildFile("TestData");
        for (const auto& file : KV::Test::Util::KvTestDataCatalogue::audioFiles())
        {
            if (file.set == &TestData::AudioFiles48_24_wav)
            {
                ASSERT_EQ(KV::Test::Util::KvTestDataGenerator::generateFile(
                              cloud, file, KV::Test::Util::KvTestDataCatalogue::Profile::Ci),
                          "");
            }
        }
        KV::Test::Util::KvTestingPaths::setNextCloudRoot(cloud.getFullPathName().toStdString());
        m_functionality = std::make_unique<KvAutomatedTestCases_FunctionalityTest>();
    }
    void TearDown() override
    {
        m_functionality.reset();
        KV::Test::Util::KvTestingPaths::setNextCloudRoot("");
        KvSelfTestApplication::TearDown();
    }

    std::unique_ptr<KvAutomatedTestCases_FunctionalityTest> m_functionality;
};

// The fill step adds the whole set until side 0 holds at least four tracks:
// four passes for one file, two for two or three, one for four or more;
// then every side is asked for, the tracks shuffled and a new project made.
TEST_F(KvAutomatedTestCasesFunctionalityTest, FillStepAddsTheSetUntilSideZeroHoldsFourTracks)
{
    const std::vector<std::pair<int, int>> passes_by_files = {{1, 4}, {2, 2}, {3, 2}, {4, 1}, {7, 1}};
    for (const auto& [files, passes] : passes_by_files)
    {
        // Each row starts on a new project, as the course does.
        EXPECT_EQ(runOnTestThread([&] { m_executor->runTest<KV::Test::AutomatedTest::KvTestCommandNewProject>(); }), 0);
        KV::Test::KvLogCapture log;
        int tracks_after_fill = -1;
        EXPECT_EQ(runOnTestThread([&, count = files] {
                      const auto set = functionalityFirstFiles(count);
                      m_functionality->stepFillAndShuffle(set.getFiles());
                      tracks_after_fill = m_helper->getNumFilesOfAllSides();
                  }),
                  0)
            << files << " files";
        std::vector<std::string> expected(static_cast<std::size_t>(passes), "AddFiles");
        expected.insert(expected.end(), {"AddSides", "MoveTracks", "NewProject"});
        EXPECT_EQ(functionalityStartedCommands(log), expected) << files << " files";
        EXPECT_EQ(tracks_after_fill, 0) << "the step ends on a new project";
    }
}

// The whole course on a set of two files: every check of the course holds,
// and it ends on a new empty project with the saved test project left behind.
TEST_F(KvAutomatedTestCasesFunctionalityTest, TheCoursePassesAndEndsOnANewProject)
{
    int sides = 0;
    int tracks = -1;
    bool saved = false;
    juce::File project_file;
    EXPECT_EQ(runOnTestThread([&] {
                  m_functionality->shortTest(functionalityFirstFiles(2));
                  sides = m_helper->getNumSides();
                  tracks = m_helper->getNumFilesOfAllSides();
                  saved = m_helper->isProjectSaved();
                  project_file = m_helper->getTestProjectFile();
              },
                              std::chrono::seconds(600)),
              0);
    EXPECT_EQ(sides, 1);
    EXPECT_EQ(tracks, 0);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(project_file.existsAsFile());
    EXPECT_FALSE(m_functionality->hasPendingFailure());
}
// The hash reference project of the generated test data (made by the CTest
// fixture, KV_SELFTEST_DATA) loads, its groove run ends, and side 0 gives the
// digests stored with the test data.
TEST_F(KvAutomatedTestCasesFunctionalityTest, TheHashReferenceProjectGivesTheStoredDigests)
{
    const char* data = std::getenv("KV_SELFTEST_DATA");
    ASSERT_NE(data, nullptr) << "KV_SELFTEST_DATA names no generated test data";
    ASSERT_TRUE(juce::File(data).isDirectory());
    KV::Test::Util::KvTestingPaths::setNextCloudRoot(data);
    EXPECT_EQ(runOnTestThread([&] { m_functionality->checkHashReference(); }, std::chrono::seconds(600)), 0);
}
} // namespace
