/*
 * Checks the predefined test data sets, the paths built from them, and the default parameters of a
 * test run. A set holds a name, a location and relative file names; the full paths come from
 * joining these with a root folder kept in a static variable. That root and the verification
 * functor are global, so the tests that change them put them back for the tests that follow.
 */
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Test/TestData/KvTestData.h"

#include <gtest/gtest.h>

using namespace KV::Test::AutomatedTest::TestData;
using KV::Test::Util::KvTestingPaths;

TEST(KvTestDataSets, ListsHoldTheirSetsInOrder)
{
    ASSERT_EQ(AllTracks.size(), 12u);
    EXPECT_EQ(AllTracks[0].m_name, AudioFiles48_24_wav_LongTrack.m_name);
    EXPECT_EQ(AllTracks[3].m_name, AudioFiles96_24_Native_flac.m_name);
    // Name and files are both compared, so an entry that carries the right name over another set's
    // files is noticed.
    EXPECT_EQ(AllTracks[3].m_files, AudioFiles96_24_Native_flac.m_files);
    EXPECT_EQ(AllTracks[11].m_name, "Test Signals 96/24 (caf)");

    ASSERT_EQ(AudioFiles_24Tracks.m_files.size(), 24u);
    // The 24 tracks are the six files of the smaller set four times over: track 7, for example, is
    // file 1 again.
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

TEST(KvTestDataSets, FullPaths)
{
    // The root is shared by the whole process. The checks below do not end the test when they
    // fail, so the line that restores it is still reached.
    const std::string saved = KvTestingPaths::NextCloudRoot;
    KvTestingPaths::NextCloudRoot = "/data/cloud/";
    // The expected path starts with the root set just above, so the root has to be read when the
    // path is asked for, not when the set is made.
    EXPECT_EQ(ProjectFile_44_32.getFullPaths(),
              std::vector<std::string>{"/data/cloud/Kelvane/ProjectFiles/Project_44_32.groove"});
    EXPECT_EQ(AudioFiles_OneShortFile.getFirstFile().getFullPathName(),
              "/data/cloud/Audio/!TestTracks/Music/48k/1234/01_One.wav");
    EXPECT_EQ(AudioFiles96_32_wav.getFullPaths()[1],
              "/data/cloud/Audio/!TestTracks/Music/96k Upsampled/Orchard Lane/Night Train_96k.wav");
    KvTestingPaths::NextCloudRoot = saved;

    // Empty parts are skipped, a slash is added only where one is missing, and a trailing slash is
    // dropped. In the next case the leading "/" is kept and not doubled.
    EXPECT_EQ(KvTestingPaths::joinPath({"", "a/", "", "b", "c/"}), "a/b/c");
    EXPECT_EQ(KvTestingPaths::joinPath({"/", "x"}), "/x");
    EXPECT_EQ(KvTestingPaths::joinPath({}), "");
}

TEST(KvTestDataSets, EmptyFileListFailsTheVerification)
{
    KV::Test::KvMessagingTestEnvironment environment;
    // With no functor set, an empty file list makes the constructor throw.
    EXPECT_THROW(KV::Test::Util::KvTestingDataFiles("Empty", KV::Test::Util::KvTestDataLocation::Audio, "", {}),
                 KV::ErrorHandling::KvError);
    KV::ErrorHandling::KvErrorHandler::getErrorDataByCode(true, 451);

    int calls = 0;
    // With a functor set, the failed verification calls it instead of throwing, so the constructor
    // below returns and the counter goes to 1.
    KV::Test::Util::KvTestVerify::m_verify_functor = [&calls] { ++calls; };
    KV::Test::Util::KvTestingDataFiles("Empty", KV::Test::Util::KvTestDataLocation::Audio, "", {});
    // The functor refers to the local counter, so it must be removed before this test ends; a
    // later failed verification would otherwise write to a variable that is gone.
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
    // The default set is the first entry of AllTracks, so reordering that list would break this
    // check.
    EXPECT_EQ(parameters.m_test_data[0].m_files, AllTracks[0].m_files);
    EXPECT_TRUE(parameters.m_watchdog_enabled);
    EXPECT_TRUE(parameters.m_show_progress_bar);
    EXPECT_TRUE(parameters.m_show_debug_error_text);
    EXPECT_TRUE(parameters.m_debug_break);
    for (const bool flag : {parameters.m_command_line, parameters.m_loop_mode, parameters.m_show_interaction_window,
                            parameters.m_restrict_max_cores, parameters.m_use_busy_threads})
        EXPECT_FALSE(flag);
    // Both counts stay at 0 because the flags they go with, m_restrict_max_cores and
    // m_use_busy_threads, are off.
    EXPECT_EQ(parameters.m_num_max_cores, 0);
    EXPECT_EQ(parameters.m_num_busy_threads, 0);
    EXPECT_TRUE(parameters.m_test_cases.empty());
    EXPECT_TRUE(parameters.m_test_case_objects.empty());
}
