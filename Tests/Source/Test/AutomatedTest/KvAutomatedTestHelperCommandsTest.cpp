/*
 * Runs the test helper's larger commands against a running self-test application and checks what
 * they leave in the project. Most tests hand a lambda to runOnTestThread, which runs it and
 * returns its error code, 0 for none; results come back through captured locals that are compared
 * afterwards. Test data is found below a global root folder, which KvHelperCommandsTestDataRoot
 * redirects for the length of a scope. The side hashes are checked against the md5sum program
 * instead of the code's own hashing. A smaller fixture without the main component covers the
 * checks of the test data itself.
 */
#include "Source/Test/KvSelfTestApplication.h"
#include "Source/Test/KvSelfTestSupport.h"

#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadSelectItem.h"
#include "Infrastructure/StateMachine/KvEvent.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Support/KvLogCapture.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddFiles.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddSide.h"
#include "Test/TestData/KvTestData.h"
#include "Test/Utilities/KvTestVerify.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace KV::Test::AutomatedTest;
using KV::Test::KvSelfTestApplication;
using KV::Test::Util::KvTestDataLocation;
using KV::Test::Util::KvTestingDataFiles;
using KV::Test::Util::KvTestingPaths;

namespace
{
// coreutils md5sum over a file: its 32 hexadecimal digits.
std::string KvHelperCommandsTestMd5sum(const juce::File& file)
{
    const std::string command = "md5sum '" + file.getFullPathName().toStdString() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    // Only the digest at the start of the output is read; the file name behind it is ignored. A
    // short read, as when md5sum could not open the file, gives an empty string.
    char digits[33] = {};
    const auto read = std::fread(digits, 1, 32, pipe);
    ::pclose(pipe);
    return read == 32 ? std::string(digits, 32) : std::string();
}

juce::File KvHelperCommandsTestWrite(const juce::File& file, const void* bytes, std::size_t size)
{
    // The stream is closed when the function returns, so the bytes are written out before the
    // caller starts md5sum on the returned file.
    std::ofstream out(file.getFullPathName().toStdString(), std::ios::binary);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    return file;
}

// The hash scheme done with md5sum: each channel's raw bytes, then the
// digests' text.
std::string KvHelperCommandsTestReferenceHash(const juce::File& folder, const std::vector<std::vector<float>>& channels)
{
    // Two channels give 2 * 32 = 64 characters of digest text, four give 128, and the result is
    // the md5 of that text. A second call overwrites the files of the first, which works because
    // each hash is complete before the next file is written.
    std::string digests;
    for (std::size_t c = 0; c < channels.size(); ++c)
        digests += KvHelperCommandsTestMd5sum(KvHelperCommandsTestWrite(
            folder.getChildFile("channel" + juce::String(static_cast<int>(c))), channels[c].data(),
            channels[c].size() * sizeof(float)));
    return KvHelperCommandsTestMd5sum(
        KvHelperCommandsTestWrite(folder.getChildFile("digests"), digests.data(), digests.size()));
}

// The self-test data root pointed at a folder of the test, put back after.
// The root as held, not as asked for: asking reads it from the developer
// configuration, which the tests have none of.
class KvHelperCommandsTestDataRoot
{
public:
    // The old root has to be read before the body replaces it; the initializer list runs first.
    explicit KvHelperCommandsTestDataRoot(const juce::File& root) : m_previous(KvTestingPaths::NextCloudRoot)
    {
        KvTestingPaths::setNextCloudRoot(root.getFullPathName().toStdString());
    }
    ~KvHelperCommandsTestDataRoot() { KvTestingPaths::setNextCloudRoot(m_previous); }

private:
    std::string m_previous;
};

class KvAutomatedTestHelperCommandsTest : public KvSelfTestApplication
{
protected:
    // The three tone files as a data set below the home folder.
    KvTestingDataFiles threeFiles()
    {
        // The set is looked up below the cloud root, so a test has to hold a
        // KvHelperCommandsTestDataRoot on the home folder while it uses the set.
        toneFiles({"one.wav", "two.wav", "three.wav"});
        return KvTestingDataFiles("three tones", KvTestDataLocation::CloudRoot, "audio",
                                  {"one.wav", "two.wav", "three.wav"});
    }
    std::vector<int> trackCounts() const
    {
        // One entry per side in side order; an empty side counts as 0, so a new project reads {0}.
        std::vector<int> counts;
        for (int side = 0; side < m_helper->getNumSides(); ++side)
            counts.push_back(m_helper->getNumFiles(side));
        return counts;
    }
};
} // namespace

TEST_F(KvAutomatedTestHelperCommandsTest, HashesOfASideEqualMd5sumOverTheRawBytes)
{
    static_assert(std::endian::native == std::endian::little, "the hashes are over little-endian floats");
    // The values include a negative zero and a positive zero, which compare equal but differ in
    // their bytes.
    const std::vector<std::vector<float>> preview{{0.5f, -1.25f, 3.0e-7f, 1.0f, -0.0f},
                                                  {0.125f, 2.0f, -3.5f, 1.0e9f, 0.0f}};
    const std::vector<std::vector<float>> groove{
        {1.0f, 2.0f, 3.0f}, {-1.0f, -2.0f, -3.0f}, {0.001f, 0.002f, 0.003f}, {7.0f, 8.0f, 9.0f}};
    juce::String preview_hash;
    juce::String groove_hash;
    ASSERT_EQ(runOnTestThread([&] {
                  {
                      // The block ends the write lock before the hashes are asked for.
                      KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::AccessWrite,
                                                                  KV_SOURCE_LOCATION);
                      auto& side = lock.getAccess().getProjectData().getSideRef(0);
                      auto& preview_buffer = side.getPreviewBufferRef();
                      preview_buffer.setSize(2, 5);
                      auto& groove_buffer = side.getGrooveBufferRef();
                      groove_buffer.setSize(3, false);
                      for (int c = 0; c < 2; ++c)
                          for (int i = 0; i < 5; ++i)
                              preview_buffer.setSample(c, i, preview[c][i]);
                      for (int c = 0; c < 4; ++c)
                          for (int i = 0; i < 3; ++i)
                              groove_buffer.setSample(c, i, groove[c][i]);
                  }
                  preview_hash = m_helper->getPreviewHashOfSide(0);
                  groove_hash = m_helper->getGrooveHashOfSide(0);
              }),
              0);
    const auto folder = m_components.home().getChildFile("hashes");
    ASSERT_TRUE(folder.createDirectory());
    const auto preview_reference = KvHelperCommandsTestReferenceHash(folder, preview);
    const auto groove_reference = KvHelperCommandsTestReferenceHash(folder, groove);
    // A failed md5sum yields an empty string; the length check tells that apart from a wrong hash.
    ASSERT_EQ(preview_reference.size(), 32u);
    EXPECT_EQ(preview_hash.toStdString(), preview_reference);
    EXPECT_EQ(groove_hash.toStdString(), groove_reference);
}

TEST_F(KvAutomatedTestHelperCommandsTest, FillSidesWithFilesAddsWholeSetsUpToTheLimits)
{
    // Sets are added whole until the side holds at least the number asked for: with three files
    // per set, 4 needs two passes and gives 6, and 40 is cut to 32, which needs eleven passes and
    // gives 33. Asking for 255 sides ends at four.
    struct Case
    {
        int sides;
        int files_per_side;
        std::vector<int> counts;
    };
    const Case cases[] = {
        {255, 1, {3, 3, 3, 3}}, // as many sides as a project may have
        {1, 4, {6}},            // every pass adds the whole set
        {2, 40, {33, 33}},      // at most 32 asked for per side
        {0, 5, {0}},            // nothing to fill
    };
    const KvHelperCommandsTestDataRoot root(m_components.home());
    const auto data = threeFiles();
    for (const auto& c : cases)
    {
        std::vector<int> counts;
        ASSERT_EQ(runOnTestThread([&] {
                      // Starts each case from an empty project; otherwise the tracks of the case
                      // before would count towards the fill.
                      m_executor->runTest<KvTestCommandNewProject>();
                      m_helper->fillSidesWithFiles(data, c.sides, c.files_per_side);
                      counts = trackCounts();
                  }),
                  0)
            << c.sides << " " << c.files_per_side;
        EXPECT_EQ(counts, c.counts) << c.sides << " " << c.files_per_side;
    }
}

TEST_F(KvAutomatedTestHelperCommandsTest, AFillThatAddsNothingFailsInsteadOfRepeating)
{
    const KvHelperCommandsTestDataRoot root(m_components.home());
    const auto folder = m_components.home().getChildFile("audio");
    ASSERT_TRUE(folder.createDirectory());
    // The name says WAV but the content is text, so the file exists and still yields no track.
    ASSERT_TRUE(folder.getChildFile("not audio.wav").replaceWithText("no sound here"));
    const KvTestingDataFiles data("not audio", KvTestDataLocation::CloudRoot, "audio", {"not audio.wav"});
    // One track already there: the project is not saved, so adding the set
    // itself passes its check while it adds nothing.
    const auto files = toneFiles({"one.wav"});
    ASSERT_EQ(runOnTestThread([&] { m_executor->runTest<KvTestCommandAddFiles>(files); }), 0);
    int tracks = -1;
    // One track is there and two are wanted, so a pass is needed. It adds nothing, and without the
    // failure the fill would go on with the same count of 1 for ever.
    EXPECT_EQ(runOnTestThread([&] { m_helper->fillSidesWithFiles(data, 1, 2); }), 451);
    ASSERT_EQ(runOnTestThread([&] { tracks = m_helper->getNumFilesOfAllSides(); }), 0);
    EXPECT_EQ(tracks, 1);
}

TEST_F(KvAutomatedTestHelperCommandsTest, ForEachTrackNumbersTheTracksOfTheWholeProject)
{
    const auto files = toneFiles({"one.wav", "two.wav", "three.wav", "four.wav"});
    std::vector<std::tuple<int, int, juce::String>> visits;
    ASSERT_EQ(runOnTestThread([&] {
                  m_executor->runTest<KvTestCommandAddFiles>(juce::Array<juce::File>{files[0], files[1]});
                  m_executor->runTest<KvTestCommandAddSide>();
                  m_executor->runTest<KvTestCommandAddFiles>(juce::Array<juce::File>{files[2], files[3]});
                  // The caller holds the read lock for the whole walk, since the callback works on
                  // a reference to track data.
                  KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::AccessRead,
                                                              KV_SOURCE_LOCATION);
                  m_helper->forEachTrack(KV::ProjectHandling::LockFlags::AccessRead,
                                         [&](int side, int track, KV::Data::KvTrack& data) {
                                             visits.emplace_back(side, track, data.getTrackTitle());
                                         });
              }),
              0);
    // The second number runs on across sides: the first track of side 1 is 2, not 0.
    const std::vector<std::tuple<int, int, juce::String>> expected{
        {0, 0, "one"}, {0, 1, "two"}, {1, 2, "three"}, {1, 3, "four"}};
    EXPECT_EQ(visits, expected);
}

TEST_F(KvAutomatedTestHelperCommandsTest, AddAndSaveSequencesAnswerNoAndGiveTheAnswerBack)
{
    const auto files = toneFiles({"one.wav"}, 44100);
    // An answer other than the No of the sequences, so the check below notices if one of them
    // leaves its own answer behind.
    mock()->setUserResponse(KV::UI::KvUserResponse::Cancel);
    juce::File saved;
    juce::File not_saved;
    // The start values differ from what is expected, so a read that never took place cannot pass.
    bool saved_flag = true;
    bool groove = false;
    int tracks = 0;
    ASSERT_EQ(runOnTestThread([&] {
                  saved = m_helper->addFileAndSaveProject(files[0], true);
                  // The same file goes in a second time, which makes two tracks. With false
                  // nothing is saved, so the returned file is empty and the project counts as
                  // unsaved.
                  not_saved = m_helper->addFileGenerateGrooveAndSaveProject(files[0], false);
                  saved_flag = m_helper->isProjectSaved();
                  tracks = m_helper->getNumFilesOfAllSides();
                  groove = InterfaceManager()
                               .getInterface<KV::ProjectHandling::KvIProjectState>()
                               ->hasFlags(KV::ProjectHandling::ProjectStateFlags::HasGrooveData);
              }),
              0);
    EXPECT_EQ(mock()->getUserResponse(), KV::UI::KvUserResponse::Cancel);
    EXPECT_TRUE(saved.existsAsFile());
    EXPECT_EQ(saved.getParentDirectory(), m_helper->getTemporaryFolder());
    EXPECT_EQ(not_saved, juce::File());
    EXPECT_FALSE(saved_flag);
    EXPECT_TRUE(groove);
    EXPECT_EQ(tracks, 2);
}

TEST_F(KvAutomatedTestHelperCommandsTest, TheIdleWaitReadsTheProjectAsWhatWasSentBeforeItLeftIt)
{
    using SelectItem =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::SelectItem, KV::Messaging::KvMessagePayloadSelectItem>;
    using RemoveSelectedItems =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::RemoveSelectedItems, KV::Messaging::KvMessageEmptyPayload>;
    // The cases share one project and build on each other: three tracks on one side, then two
    // after the removal, then the same two with a second side.
    struct Case
    {
        const char* name;
        std::function<void()> send; // returns before anything it sent is handled
        std::pair<int, int> sides_and_tracks;
    };
    const Case cases[] = {
        {"a message whose receiver posts the event",
         [this] {
             // The selection has to be in place before the removal is sent. Track index 1 is the
             // second of three. Only the removal is left pending when send returns.
             m_helper->waitForMessagesProcessed(KV::Messaging::KvMessageHandler::postMessageAsync(
                 new SelectItem(KV::Messaging::TrackSectionItemType::Track, 0, 1)));
             KV::Messaging::KvMessageHandler::postMessageAsync(new RemoveSelectedItems());
         },
         {1, 2}},
        {"an event posted",
         [] { KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEvent<StateMachineClient::EventId::AddSide>>(); },
         {2, 2}},
    };
    const auto files = toneFiles({"one.wav", "two.wav", "three.wav"});
    ASSERT_EQ(runOnTestThread([&] { m_executor->runTest<KvTestCommandAddFiles>(files); }), 0);
    for (const auto& c : cases)
    {
        std::pair<int, int> read{-1, -1};
        // When the wait begins the state is still the DiscLayout from before.
        ASSERT_EQ(runOnTestThread([&] {
                      c.send();
                      // A time-out must become an error here: waitUntilIdle only returns false,
                      // and the read after it could then see a project that is still changing.
                      KV::Test::Util::KvTestVerify::verify(
                          m_helper->waitUntilIdle(KvAutomatedTestHelper::DefaultTimeoutMs));
                      read = {m_helper->getNumSides(), m_helper->getNumFilesOfAllSides()};
                  }),
                  0)
            << c.name;
        EXPECT_EQ(read, c.sides_and_tracks) << c.name;
    }
}

TEST_F(KvAutomatedTestHelperCommandsTest, FilesExistOnlyAsFiles)
{
    const auto file = m_components.home().getChildFile("present.txt");
    ASSERT_TRUE(file.replaceWithText("x"));
    const std::string path = file.getFullPathName().toStdString();
    EXPECT_TRUE(KvAutomatedTestHelper::fileExists(file));
    EXPECT_TRUE(KvAutomatedTestHelper::fileExists(path));
    EXPECT_TRUE(KvAutomatedTestHelper::fileExists(file.getFullPathName()));
    EXPECT_FALSE(KvAutomatedTestHelper::fileExists(m_components.home()));
    // A bare name without a folder is not found, although a file of that name exists in the home
    // folder.
    EXPECT_FALSE(KvAutomatedTestHelper::fileExists(std::string("present.txt")));
    EXPECT_FALSE(KvAutomatedTestHelper::fileExists(std::string()));
    // A folder is refused and stays; the next line still finds the file in it.
    EXPECT_FALSE(KvAutomatedTestHelper::deleteFileIfExists(m_components.home().getFullPathName().toStdString()));
    EXPECT_TRUE(KvAutomatedTestHelper::deleteFileIfExists(path));
    EXPECT_FALSE(file.exists());
    EXPECT_FALSE(KvAutomatedTestHelper::deleteFileIfExists(path));
}

namespace
{
// The helper without the main component: the checks of the test data.
class KvAutomatedTestHelperDataTest : public KV::Test::KvUITest
{
protected:
    std::shared_ptr<KvAutomatedTestHelper> helper()
    {
        return InterfaceManager().getInterface<KvIAutomatedTestFactory>()->getTestHelper();
    }
};

} // namespace

TEST_F(KvAutomatedTestHelperDataTest, AMissingTestFileIsTheFileNotFoundErrorWithItsPath)
{
    // The folder exists but is empty, so the check fails at a file and not at the root.
    const auto empty = m_components.home().getChildFile("empty data");
    ASSERT_TRUE(empty.createDirectory());
    const KvHelperCommandsTestDataRoot root(empty);
    KV::Test::KvLogCapture log;
    EXPECT_EQ(KV::Test::raisedErrorCode([&] { helper()->CheckTestFiles(); }), 50);
    // Built from the redirected root, so it has to be taken while the guard is alive.
    const auto first = TestData::AllTracks.front().getFilePaths().front();
    EXPECT_EQ(first.rfind(empty.getFullPathName().toStdString(), 0), 0u);
    EXPECT_EQ(log.count("Test file not found : " + first), 1);
    // One line for this file and one line in all: the check ends at the first missing file.
    EXPECT_EQ(log.count("Test file not found : "), 1);
}

TEST_F(KvAutomatedTestHelperDataTest, AnUnattendedRunWithoutTheDataFolderFailsAtOnce)
{
    auto* unattended = KV::Config::findConfigItem<23>();
    ASSERT_NE(unattended, nullptr);
    unattended->set(true, Orlisk::Typewrapper::ChangeOptions::None, Orlisk::Typewrapper::ChangeSource::Setter);
    // This guard is still alive when the second one is made below. That one puts this missing
    // folder back first, then this one puts back the root from before the test.
    const KvHelperCommandsTestDataRoot root(m_components.home().getChildFile("no such folder"));
    // No box and no chooser: nobody would answer them.
    EXPECT_EQ(KV::Test::raisedErrorCode([&] { helper()->checkAndSetCloudFolderIfNeeded(); }), 50);
    // Reached even if the code above was wrong, since EXPECT does not leave the test; the setting
    // lives outside the test and would otherwise stay on.
    unattended->set(false, Orlisk::Typewrapper::ChangeOptions::None, Orlisk::Typewrapper::ChangeSource::Setter);

    // An existing folder needs nothing.
    const KvHelperCommandsTestDataRoot present(m_components.home());
    EXPECT_EQ(KV::Test::raisedErrorCode([&] { helper()->checkAndSetCloudFolderIfNeeded(); }), 0);
    EXPECT_EQ(KvTestingPaths::getNextCloudRoot(), m_components.home().getFullPathName().toStdString());
}

TEST_F(KvAutomatedTestHelperCommandsTest, AnUnknownKindOfChooserIsAFailedCheckOnTheCallersThread)
{
    const auto unknown = static_cast<KvAutomatedTestHelper::FileObjectToBrowse>(7);
    // A failure raises before the assignment, so this path must survive; an empty result handed
    // back would overwrite it.
    juce::File chosen("/not/empty");
    EXPECT_EQ(runOnTestThread([&] { chosen = m_helper->browseForFileObject(unknown, "Choose", {}); }), 451);
    EXPECT_EQ(chosen, juce::File("/not/empty"));
}
