/*
 * Tests the fixed lists of test-data sets, the building of their paths below a settable root
 * folder, the listing of project folders and the defaults of a test run. A set joins root,
 * location folder, own folder and file name as text, so most tests need no files on disk; one
 * writes its own scratch tree. The root and the verification functor are shared by the whole
 * process, so each test that changes one puts the root back or clears the functor before it ends.
 */
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Test/TestData/KvTestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace KV::Test::AutomatedTest::TestData;
using KV::Test::Util::KvTestingPaths;

// Positions are part of the contract: the first set of the list is also the default of a plain
// run, as the last test checks.
TEST(KvTestDataSets, ListsHoldTheirSetsInOrder)
{
    ASSERT_EQ(AllTracks.size(), 12u);
    EXPECT_EQ(AllTracks[0].m_name, AudioFiles48_24_wav_LongTrack.m_name);
    EXPECT_EQ(AllTracks[3].m_name, AudioFiles96_24_Native_flac.m_name);
    EXPECT_EQ(AllTracks[3].m_files, AudioFiles96_24_Native_flac.m_files);
    EXPECT_EQ(AllTracks[11].m_name, "Test Signals 96/24 (caf)");

    ASSERT_EQ(AudioFiles_24Tracks.m_files.size(), 24u);
    // The 24 tracks are the six files of the 48/24 set repeated four times in order, so index 7
    // holds the same name as index 1.
    for (std::size_t i = 0; i < 24; ++i)
        EXPECT_EQ(AudioFiles_24Tracks.m_files[i], AudioFiles48_24_wav.m_files[i % 6]) << i;

    ASSERT_EQ(AudioFiles_NotSupportedSampleRates.size(), 2u);
    EXPECT_EQ(AudioFiles_NotSupportedSampleRates[0].m_name, "Not supported sample rates (flac)");
    EXPECT_EQ(AudioFiles_NotSupportedSampleRates[1].m_name, "Not supported sample rates (wav)");
    ASSERT_EQ(AllProjectFiles.size(), 4u);
    EXPECT_EQ(AllProjectFiles[3].m_files.front(), "Project_96_24.groove");
    EXPECT_EQ(AllProjectFileVersions, (std::vector<std::string>{"v1.0.0", "v1.0.1", "v1.1.0"}));
    for (const auto& set : AllTracks)
        EXPECT_EQ(set.m_location, KV::Test::Util::KvTestDataLocation::Audio) << set.m_name;
}

namespace
{
// Sets the test-data folder for one test and puts the previous one back.
class CloudRootScope
{
public:
    // The previous root is copied in the initialiser, before the body replaces it.
    explicit CloudRootScope(const std::string& root) : m_saved(KvTestingPaths::NextCloudRoot)
    {
        KvTestingPaths::setNextCloudRoot(root);
    }
    // As a destructor this also runs when a fatal assertion leaves the test early, so later tests
    // do not see the changed root.
    ~CloudRootScope() { KvTestingPaths::setNextCloudRoot(m_saved); }

private:
    std::string m_saved;
};
} // namespace

TEST(KvTestDataSets, PathsOfTheSetsBelowTheCloudRoot)
{
    // One expectation: under this root, the file at this index of the set has this path.
    struct Case
    {
        std::string root;
        const KV::Test::Util::KvTestingDataFiles* set;
        std::size_t index;
        std::string path;
    };
    // Several sets appear with and without a slash at the end of the root and must give the same
    // path, with a single separator.
    const std::vector<Case> cases{
        {"/Volumes/Test", &AudioFiles_OneShortFile, 0, "/Volumes/Test/Audio/!TestTracks/Music/48k/1234/01_One.wav"},
        {"/Volumes/Test/", &AudioFiles_OneShortFile, 0, "/Volumes/Test/Audio/!TestTracks/Music/48k/1234/01_One.wav"},
        {"/Volumes/Test", &ProjectFile_44_32, 0, "/Volumes/Test/Kelvane/ProjectFiles/Project_44_32.groove"},
        {"/Volumes/Test/", &ProjectFile_44_32, 0, "/Volumes/Test/Kelvane/ProjectFiles/Project_44_32.groove"},
        {"/data/cloud/", &AudioFiles96_32_wav, 1,
         "/data/cloud/Audio/!TestTracks/Music/96k Upsampled/Orchard Lane/Night Train_96k.wav"},
        {"/data/cloud", &AudioFiles96_24_Upsampled_wav, 2,
         "/data/cloud/Audio/!TestTracks/Music/96k Upsampled/Mira Voss - Quiet Rooms/03 Quiet Rooms.wav"},
        {"/data/cloud", &HashReferenceProject, 0,
         "/data/cloud/Kelvane/ProjectFiles/2021-05-04 - Hash Reference Project/Hash Reference v1.1.0.groove"},
        // Without a root every path is relative to the location's folder.
        {"", &AudioFiles_OneShortFile, 0, "Audio/!TestTracks/Music/48k/1234/01_One.wav"},
    };
    for (const auto& c : cases)
    {
        // Lives for one pass of the loop, so each case starts from the original root.
        CloudRootScope scope(c.root);
        const auto paths = c.set->getFilePaths();
        // Fatal, because the next line reads the element at this index.
        ASSERT_LT(c.index, paths.size()) << c.set->m_name;
        EXPECT_EQ(paths[c.index], c.path) << c.root;
        // A file object needs an absolute path, so the case without a root is compared as text
        // only.
        if (!c.root.empty())
        {
            EXPECT_EQ(c.set->getFiles()[static_cast<int>(c.index)].getFullPathName().toStdString(), c.path);
        }
    }

    CloudRootScope scope("/Volumes/Test");
    EXPECT_EQ(AudioFiles_24Tracks.getFile().getFullPathName(),
              "/Volumes/Test/Audio/!TestTracks/Music/48k/1234/01_One.wav");
    const auto paths = AudioFiles_24Tracks.getFilePaths();
    ASSERT_EQ(paths.size(), 24u);
    // 24 paths over six names make four of each. The count is taken on full paths, so a wrong
    // folder fails too.
    for (const auto& file : AudioFiles48_24_wav.m_files)
        EXPECT_EQ(std::count(paths.begin(), paths.end(), "/Volumes/Test/Audio/!TestTracks/Music/48k/1234/" + file), 4)
            << file;
}

TEST(KvTestDataSets, JoinPaths)
{
    EXPECT_EQ(KvTestingPaths::joinPaths(std::string("/data/cloud/"), "Music/48k/1234", "01_One.wav"),
              "/data/cloud/Music/48k/1234/01_One.wav");
    // An empty part adds neither text nor separator, and the last part loses its trailing slash as
    // well.
    EXPECT_EQ(KvTestingPaths::joinPaths("", "a/", "", "b", "c/"), "a/b/c");
    // A leading separator stays, so a part never restarts the path.
    EXPECT_EQ(KvTestingPaths::joinPaths("a", "/b"), "a//b");
    EXPECT_EQ(KvTestingPaths::joinPaths("/", "x"), "/x");
    EXPECT_EQ(KvTestingPaths::joinPaths("", ""), "");
    // Only one trailing separator of a part goes.
    EXPECT_EQ(KvTestingPaths::joinPaths("a//", "b"), "a//b");
}

TEST(KvTestDataSets, FilesPerFolderHoldsWhatLiesDirectlyInEachVersionFolder)
{
    const juce::File root =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("KvFilesPerFolder", "");
    // Creates the parent folders first and gives false if either step fails, so the assertions
    // below catch an incomplete tree.
    const auto write = [](const juce::File& file) {
        return file.getParentDirectory().createDirectory().wasOk() && file.replaceWithText("x");
    };
    const juce::File projects = root.getChildFile("Kelvane/ProjectFiles");
    for (const auto& [folder, name] : std::vector<std::pair<std::string, std::string>>{
             {"v1.0.0", "a.groove"}, {"v1.0.0", ".hidden.groove"}, {"v1.0.1", "b.groove"}, {"v1.1.0", "c.groove"}})
        ASSERT_TRUE(write(projects.getChildFile(folder).getChildFile(name)));
    // Lies one level too deep and must be missing from the result, while the hidden file above
    // must be in it.
    ASSERT_TRUE(write(projects.getChildFile("v1.0.1/sub/deeper.groove")));

    CloudRootScope scope(root.getFullPathName().toStdString() + "/");
    const auto base = projects.getFullPathName().toStdString();
    EXPECT_EQ(KvTestingPaths::getProjectFolderPaths(AllProjectFileVersions),
              (std::vector<std::string>{base + "/v1.0.0", base + "/v1.0.1", base + "/v1.1.0"}));

    const auto files = KvTestingPaths::getFilesPerFolder(AllProjectFileVersions);
    // Only names are compared, gathered in sets, because the order in which a folder is listed is
    // not fixed.
    std::map<std::string, std::set<std::string>> names;
    for (const auto& [folder, list] : files)
        for (const auto& file : list)
            names[folder].insert(file.getFileName().toStdString());
    const std::map<std::string, std::set<std::string>> expected{{base + "/v1.0.0", {"a.groove", ".hidden.groove"}},
                                                               {base + "/v1.0.1", {"b.groove"}},
                                                               {base + "/v1.1.0", {"c.groove"}}};
    EXPECT_EQ(names, expected);
    root.deleteRecursively();
}

TEST(KvTestDataSets, UnknownLocationFailsItsVerificationAndStartsAtTheFolder)
{
    // With a functor in place, a failed verification is counted here. Building the set and asking
    // for its paths must together fail exactly once, and the path then starts at the set's folder,
    // without the root.
    int calls = 0;
    KV::Test::Util::KvTestVerify::m_verify_functor = [&calls] { ++calls; };
    const KV::Test::Util::KvTestingDataFiles set("Odd", static_cast<KV::Test::Util::KvTestDataLocation>(7), "Folder",
                                                 {"f.wav"});
    CloudRootScope scope("/Volumes/Test");
    EXPECT_EQ(set.getFilePaths(), std::vector<std::string>{"Folder/f.wav"});
    // Cleared before the test ends, since the functor refers to the local counter and must not
    // outlive it.
    KV::Test::Util::KvTestVerify::m_verify_functor = nullptr;
    EXPECT_EQ(calls, 1);
}

TEST(KvTestDataSets, EmptyFileListFailsTheVerification)
{
    // Needed for the first half, where no functor is set and the failed verification is thrown as
    // an error.
    KV::Test::KvMessagingTestEnvironment environment;
    EXPECT_THROW(KV::Test::Util::KvTestingDataFiles("Empty", KV::Test::Util::KvTestDataLocation::Audio, "", {}),
                 KV::ErrorHandling::KvError);
    KV::ErrorHandling::KvErrorHandler::getErrorDataByCode(true, 451);

    int calls = 0;
    // The second half repeats the construction with a functor: the failure is now counted once and
    // the constructor returns normally.
    KV::Test::Util::KvTestVerify::m_verify_functor = [&calls] { ++calls; };
    KV::Test::Util::KvTestingDataFiles("Empty", KV::Test::Util::KvTestDataLocation::Audio, "", {});
    KV::Test::Util::KvTestVerify::m_verify_functor = nullptr;
    EXPECT_EQ(calls, 1);
}

// A run made by the constructor alone (as the command line makes it) uses the
// default set, the watchdog and the progress window, and nothing else.
TEST(KvTestDataSets, ParametersOfAPlainRunHoldTheDefaultSetAndFlags)
{
    using KV::Test::AutomatedTest::KvTestExecutionParameters;
    using KV::Test::AutomatedTest::TestType;
    const KvTestExecutionParameters parameters(TestType::AllTests);
    EXPECT_EQ(parameters.m_test_type, TestType::AllTests);
    ASSERT_EQ(parameters.m_test_data.size(), 1u);
    EXPECT_EQ(parameters.m_test_data[0].m_name, "Long Drift 48/24 (wav)");
    // Ties the default to the first entry of the track list; moving another set to the front would
    // change what a plain run plays.
    EXPECT_EQ(parameters.m_test_data[0].m_files, AllTracks[0].m_files);
    EXPECT_TRUE(parameters.m_watchdog_enabled);
    EXPECT_TRUE(parameters.m_show_progress_bar);
    EXPECT_TRUE(parameters.m_show_debug_error_text);
    EXPECT_TRUE(parameters.m_debug_break);
    // These flags must be off unless asked for. The two counts that follow stay at zero along with
    // them.
    for (const bool flag : {parameters.m_command_line, parameters.m_loop_mode, parameters.m_show_interaction_window,
                            parameters.m_restrict_max_cores, parameters.m_use_busy_threads})
        EXPECT_FALSE(flag);
    EXPECT_EQ(parameters.m_num_max_cores, 0);
    EXPECT_EQ(parameters.m_num_busy_threads, 0);
    EXPECT_TRUE(parameters.m_test_cases.empty());
    EXPECT_TRUE(parameters.m_test_case_objects.empty());
}
