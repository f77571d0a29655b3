/*
 * Drives the self-test commands against the application in-process and checks what they leave:
 * side and track counts, saved flag, state, files, log lines and recorded moves. Commands run
 * inside a lambda given to runOnTestThread, which yields 0 on success; results are copied into
 * locals there and compared after it returns. Steps within a lambda build on each other, so
 * reordering them changes the expected shapes. Where an effect may come after the command has
 * returned, the test first delivers posted messages or pumps the message loop until the effect
 * shows.
 */
#include "Source/Test/KvSelfTestApplication.h"

#include "Components/AudioController/KvIAudioController.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Infrastructure/StateMachine/KvEventMoveTracks.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddFiles.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddSide.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddSides.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandClearGroove.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandDeleteTrack.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandGenerateGroove.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandLoadProject.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandNewProject.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandSaveProject.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandShuffleTracks.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandStartAndCancelGrooveProcessing.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandTogglePlayback.h"

#include "Support/KvFailedChecks.h"
#include "Support/KvLogCapture.h"
#include "Utilities/KvFile.h"

#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

using namespace KV::Test::AutomatedTest;
using KV::Test::KvSelfTestApplication;
using KV::Test::pumpMessageLoopUntil;
using StateMachineClient::StateId;

namespace
{
// What a command leaves behind.
struct KvTestCommandsTestShape
{
    // No project has -1 sides or tracks and the state starts as Invalid, so a shape that was never
    // filled in cannot equal an expected one.
    int sides = -1;
    int tracks = -1;
    bool saved = false;
    StateId state = StateId::Invalid;
    bool operator==(const KvTestCommandsTestShape&) const = default;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the shape.
// Without it a failed comparison would not show the fields in readable form. The state appears as
// its number.
void PrintTo(const KvTestCommandsTestShape& shape, std::ostream* out)
{
    *out << "{sides " << shape.sides << ", tracks " << shape.tracks << ", saved " << shape.saved << ", state "
         << static_cast<int>(shape.state) << "}";
}

// The titles of the tracks, side by side (read on the self-test thread).
std::vector<std::vector<juce::String>> KvTestCommandsTestTitles()
{
    // The read lock lives until the function returns, so all sides come from one state of the
    // project. The titles are copied out, which lets the caller keep them after the lock is gone.
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::AccessRead, KV_SOURCE_LOCATION);
    std::vector<std::vector<juce::String>> titles;
    for (const auto& side : lock.getAccess().getProjectDataConst().getSidesRefConst())
    {
        // The reference stays valid for the inner loop because the outer vector grows again only
        // at the next side. A side without tracks still gets its empty list, so the index in the
        // result is the side's index.
        auto& list = titles.emplace_back();
        for (const auto& track : side.getTracksRefConst())
            list.push_back(track.getTrackTitle());
    }
    return titles;
}

// Every MoveTracks event the state machine acted on, in order.
class KvTestCommandsTestMoveRecorder : public KV::StateMachine::KvIStateMachineListener
{
public:
    // Called with the event that makes the machine leave a state. The cast gives null for other
    // kinds of event, which are skipped, so the list holds moves alone.
    void StateExit(StateId, StateMachineClient::EventPtr event) override
    {
        if (auto move = std::dynamic_pointer_cast<KV::StateMachine::KvEventMoveTracks>(event))
        {
            std::lock_guard lock(m_mutex);
            m_moves.push_back({move->getTracks(), move->getTarget()});
        }
    }
    struct Move
    {
        KV::StateMachine::KvSideTrackIndexArray tracks;
        KV::StateMachine::KvSideTrackIndex target;
    };
    // Hands out a copy made under the lock, so the caller can walk it while further events are
    // still being appended.
    std::vector<Move> moves()
    {
        std::lock_guard lock(m_mutex);
        return m_moves;
    }

private:
    std::mutex m_mutex;
    // Guarded by m_mutex, in StateExit as in moves().
    std::vector<Move> m_moves;
};

class KvTestCommandsTest : public KvSelfTestApplication
{
protected:
    // Makes separate calls to the helper, so the values belong together only while no command is
    // changing the project. The tests call it between two commands, on the thread that runs them.
    KvTestCommandsTestShape shape() const
    {
        return {m_helper->getNumSides(), m_helper->getNumFilesOfAllSides(), m_helper->isProjectSaved(),
                KvAutomatedTestHelper::getStateId()};
    }
};
} // namespace

TEST_F(KvTestCommandsTest, ProjectAndTrackCommandsLeaveTheProjectTheyDescribe)
{
    const auto files = toneFiles({"one.wav", "two.wav", "three.wav"});
    // The step's name is kept beside its shape, so a failed comparison shows which command went
    // wrong.
    std::vector<std::pair<std::string, KvTestCommandsTestShape>> shapes;
    std::vector<std::vector<juce::String>> after_delete;
    juce::File saved;
    const auto note = [&](const std::string& step) { shapes.emplace_back(step, shape()); };
    ASSERT_EQ(runOnTestThread([&] {
                  m_executor->runTest<KvTestCommandAddFiles>(juce::Array<juce::File>{files[0], files[1]});
                  note("add two files");
                  m_executor->runTest<KvTestCommandAddFiles>(files[2]);
                  note("add one file");
                  m_executor->runTest<KvTestCommandAddSide>();
                  note("add side");
                  m_executor->runTest<KvTestCommandSaveProject>();
                  // Fetched before the new project replaces this one, because the load further
                  // down needs the path.
                  saved = m_helper->getTestProjectFile();
                  note("save");
                  m_executor->runTest<KvTestCommandNewProject>();
                  note("new");
                  m_executor->runTest<KvTestCommandLoadProject>(saved);
                  note("load");
                  // Side 0, track 1: of "one", "two", "three" the middle one goes. An index
                  // counted from 1 would remove "one" and show up in the titles.
                  m_executor->runTest<KvTestCommandDeleteTrack>(0, 1);
                  note("delete");
                  // Read before sides are added, so exactly two lists are expected: the two
                  // remaining titles and the empty second side.
                  after_delete = KvTestCommandsTestTitles();
                  m_executor->runTest<KvTestCommandAddSides>();
                  note("add sides");
                  m_executor->runTest<KvTestCommandAddSides>();
                  note("add sides again");
              }),
              0);
    // Saving changes the flag alone. A new project has one empty side and counts as saved; loading
    // brings back the 2 sides and 3 tracks that were written. Deleting a track clears the flag
    // again, and adding sides goes from 2 to the maximum of 4.
    const std::vector<std::pair<std::string, KvTestCommandsTestShape>> expected{
        {"add two files", {1, 2, false, StateId::DiscLayout}},
        {"add one file", {1, 3, false, StateId::DiscLayout}},
        {"add side", {2, 3, false, StateId::DiscLayout}},
        {"save", {2, 3, true, StateId::DiscLayout}},
        {"new", {1, 0, true, StateId::DiscLayout}},
        {"load", {2, 3, true, StateId::DiscLayout}},
        {"delete", {2, 2, false, StateId::DiscLayout}},
        {"add sides", {4, 2, false, StateId::DiscLayout}},
        // At the maximum the requests change nothing.
        {"add sides again", {4, 2, false, StateId::DiscLayout}},
    };
    EXPECT_EQ(shapes, expected);
    // The second track of side 0 is the one that went.
    ASSERT_EQ(after_delete.size(), 2u);
    EXPECT_EQ(after_delete[0], (std::vector<juce::String>{"one", "three"}));
    EXPECT_TRUE(after_delete[1].empty());

    // The test project lies in a private folder of the run, below the
    // application's temporary folder, not in a shared one.
    EXPECT_TRUE(saved.existsAsFile());
    EXPECT_EQ(saved.getFileName(), "TestProject.groove");
    const auto folder = saved.getParentDirectory();
    EXPECT_EQ(folder.getParentDirectory(), KV::Util::KvFile::getTempDataDirectory());
    struct stat status{};
    // The status is filled in only when stat succeeds, hence the assertion before the mode is
    // read.
    ASSERT_EQ(::stat(folder.getFullPathName().toRawUTF8(), &status), 0);
    // The mask drops the file-type bits, leaving the permissions: 0700 gives the owner full access
    // and group and others none.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(KvTestCommandsTest, UserCommandWaysFollowTheMocksAnswers)
{
    const auto files = toneFiles({"one.wav", "two.wav"});
    std::vector<std::pair<std::string, KvTestCommandsTestShape>> shapes;
    const auto note = [&](const std::string& step) { shapes.emplace_back(step, shape()); };
    juce::File project;
    ASSERT_EQ(runOnTestThread([&] {
                  m_executor->runTest<KvTestCommandAddFiles>(files);
                  project = m_helper->getNewTemporaryProjectFile();
                  m_executor->runTest<KvTestCommandSaveProject>(project, InvocationPolicy::UserCommand);
                  note("save");
                  // The added side makes the project unsaved, which is what brings up the save
                  // question. It also sets the open project apart from the file, which was written
                  // with one side.
                  m_executor->runTest<KvTestCommandAddSide>();
                  // Cancelling the save question keeps the project.
                  mock()->setUserResponse(KV::UI::KvUserResponse::Cancel);
                  // The mock's answer has to be set before this command, since the question is
                  // asked while it runs.
                  m_executor->runTest<KvTestCommandNewProject>(InvocationPolicy::UserCommand);
                  note("new, cancelled");
                  // Not saving it gives the new empty project.
                  mock()->setUserResponse(KV::UI::KvUserResponse::No);
                  m_executor->runTest<KvTestCommandNewProject>(InvocationPolicy::UserCommand);
                  note("new, not saved");
                  m_executor->runTest<KvTestCommandLoadProject>(project, InvocationPolicy::UserCommand);
                  note("open");
              }),
              0);
    // The cancelled request keeps the added side, 2 sides and 2 tracks, still unsaved. Answering
    // No drops both down to the empty project, and opening the file returns to 1 side and 2
    // tracks, as saved before the side was added.
    const std::vector<std::pair<std::string, KvTestCommandsTestShape>> expected{
        {"save", {1, 2, true, StateId::DiscLayout}},
        {"new, cancelled", {2, 2, false, StateId::DiscLayout}},
        {"new, not saved", {1, 0, true, StateId::DiscLayout}},
        {"open", {1, 2, true, StateId::DiscLayout}},
    };
    EXPECT_EQ(shapes, expected);
    EXPECT_EQ(project.getParentDirectory(), m_helper->getTemporaryFolder());
    EXPECT_TRUE(project.getFileName().endsWith(".groove"));
}

TEST_F(KvTestCommandsTest, SavingTheUserWayWaitsForItsOwnFinishNotAnEarlierOne)
{
    // A new project's processing has just finished: the last event is its
    // finish when the save is asked for.
    bool saved = false;
    juce::File file;
    ASSERT_EQ(runOnTestThread([&] {
                  m_executor->runTest<KvTestCommandNewProject>();
                  // The new project counts as saved, so the flag is cleared by hand; a true value
                  // afterwards can then only come from the save itself.
                  m_helper->setProjectSaved(false);
                  file = m_helper->getNewTemporaryProjectFile();
                  m_executor->runTest<KvTestCommandSaveProject>(file, InvocationPolicy::UserCommand);
                  // Read as soon as the command returns, with no waiting in between. A command
                  // that took the new project's finish for its own would return too early and
                  // could leave the flag false here.
                  saved = m_helper->isProjectSaved();
              }),
              0);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(file.existsAsFile());
}

TEST_F(KvTestCommandsTest, GrooveCommandsGenerateAndCancel)
{
    const auto files = toneFiles({"one.wav"}, 44100);
    KvTestCommandsTestShape generated;
    KvTestCommandsTestShape cancelled;
    bool has_groove = false;
    juce::String hash_before;
    juce::String hash_after;
    ASSERT_EQ(runOnTestThread([&] {
                  m_executor->runTest<KvTestCommandAddFiles>(files);
                  // Adding files leaves the project unsaved. Saving it here means the false flag
                  // expected after generating is the work of the groove, not left over from the
                  // added file.
                  m_executor->runTest<KvTestCommandSaveProject>();
                  hash_before = m_helper->getGrooveHashOfSide(0);
                  m_executor->runTest<KvTestCommandGenerateGroove>();
                  generated = shape();
                  // Taken before the cancelled run, so the difference from hash_before is due to
                  // the finished generation alone.
                  hash_after = m_helper->getGrooveHashOfSide(0);
                  has_groove = InterfaceManager()
                                   .getInterface<KV::ProjectHandling::KvIProjectState>()
                                   ->hasFlags(KV::ProjectHandling::ProjectStateFlags::HasGrooveData);
                  m_executor->runTest<KvTestCommandStartAndCancelGrooveProcessing>();
                  cancelled = shape();
              }),
              0);
    EXPECT_EQ(generated, (KvTestCommandsTestShape{1, 1, false, StateId::DiscLayout}));
    EXPECT_TRUE(has_groove);
    EXPECT_NE(hash_before, hash_after);
    EXPECT_EQ(cancelled.state, StateId::DiscLayout);
    EXPECT_EQ(cancelled.tracks, 1);
}

TEST_F(KvTestCommandsTest, StartAndCancelCancelsTheRunningGrooveProcessing)
{
    // Long enough that the groove is not done before the stop arrives.
    const auto files = toneFiles({"long.wav"}, 44100 * 60);
    // Starts as true, and the event below as Invalid, the opposite of what is expected, so neither
    // check can pass on an untouched default.
    bool has_groove = true;
    StateMachineClient::EventId last_event = StateMachineClient::EventId::Invalid;
    KV::Test::KvLogCapture log;
    ASSERT_EQ(runOnTestThread([&] {
                  m_executor->runTest<KvTestCommandAddFiles>(files);
                  m_executor->runTest<KvTestCommandStartAndCancelGrooveProcessing>();
                  // Read directly after the command, because a further command would replace the
                  // last event.
                  last_event = KvAutomatedTestHelper::getEventId();
                  has_groove = InterfaceManager()
                                   .getInterface<KV::ProjectHandling::KvIProjectState>()
                                   ->hasFlags(KV::ProjectHandling::ProjectStateFlags::HasGrooveData);
              }),
              0);
    EXPECT_EQ(last_event, StateMachineClient::EventId::GrooveProcessingDidCancel);
    EXPECT_FALSE(has_groove);
    EXPECT_EQ(log.count("Cancelling the running groove processing"), 1);
}

TEST_F(KvTestCommandsTest, TogglePlaybackStartsAndStops)
{
    // A long tone keeps playback from reaching its end by itself before the second toggle;
    // otherwise the final check could pass without that toggle doing anything.
    const auto files = toneFiles({"one.wav"}, 441000);
    auto* audio = InterfaceManager().getInterface<KvIAudioController>();
    ASSERT_EQ(runOnTestThread([&] { m_executor->runTest<KvTestCommandAddFiles>(files); }), 0);
    ASSERT_EQ(runOnTestThread([&] { m_executor->runTest<KvTestCommandTogglePlayback>(); }), 0);
    // Waits until the output really plays before toggling again. Without this the second toggle
    // could meet a player that has not started yet.
    EXPECT_TRUE(pumpMessageLoopUntil([audio] { return audio->isPlaying(); }));
    ASSERT_EQ(runOnTestThread([&] { m_executor->runTest<KvTestCommandTogglePlayback>(); }), 0);
    EXPECT_TRUE(pumpMessageLoopUntil([audio] { return !audio->isPlaying(); }));
}

TEST_F(KvTestCommandsTest, ShuffleTracksMovesTheFirstTrackOfSideZeroByTheSeededRule)
{
    const auto files = toneFiles({"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"});
    constexpr unsigned seed = 1234;
    // The rule, written out: target sides cycle from a random one, the
    // target track is a random index below the target side's count.
    std::srand(seed);
    // Tracks per side as the moves go on: all five start on side 0 and the two added sides are
    // empty.
    std::vector<int> counts{5, 0, 0};
    std::vector<KV::StateMachine::KvSideTrackIndex> expected;
    // Wider than int, because adding 1 to a draw of RAND_MAX would overflow an int.
    long long side = std::rand();
    for (int move = 0; move < 5; ++move)
    {
        // With a first draw of 4 the targets are sides 2, 0, 1, 2, 0, and the counts go from 5, 0,
        // 0 to 2, 1, 2.
        side = (side + 1) % 3;
        const int here = counts[static_cast<std::size_t>(side)];
        // An empty side takes the track at index 0 without drawing. A draw made there would shift
        // every later random number and so the remaining targets.
        const int track = here > 0 ? std::rand() % here : 0;
        expected.push_back({static_cast<int>(side), track});
        // The target's count was read before this, so a move within side 0 still counts the moving
        // track: with 5 tracks the index is 0 to 4. Such a move takes one off and puts it back,
        // leaving the counts as they were.
        --counts[0];
        ++counts[static_cast<std::size_t>(side)];
    }

    // Has to exist before the shuffle, or the first moves would go unrecorded.
    KvTestCommandsTestMoveRecorder recorder;
    std::vector<int> result_counts;
    int total = 0;
    ASSERT_EQ(runOnTestThread([&] {
                  m_executor->runTest<KvTestCommandAddFiles>(files);
                  m_executor->runTest<KvTestCommandAddSide>();
                  m_executor->runTest<KvTestCommandAddSide>();
                  // Seeded again right before the shuffle, so it starts from the same first number
                  // as the list above, whatever was drawn in the meantime.
                  std::srand(seed);
                  m_executor->runTest<KvTestCommandShuffleTracks>();
                  for (int s = 0; s < 3; ++s)
                      result_counts.push_back(m_helper->getNumFiles(s));
                  total = m_helper->getNumFilesOfAllSides();
              }),
              0);
    // Moves still on their way as posted messages must arrive before the recorder is read.
    ASSERT_TRUE(KV::Test::deliverPosted());
    const auto moves = recorder.moves();
    // An assertion rather than an expectation, since the loop indexes the expected list by the
    // recorded count and would run past its end if more moves came.
    ASSERT_EQ(moves.size(), expected.size());
    for (std::size_t m = 0; m < moves.size(); ++m)
    {
        // The source is the first track of side 0 in every move; only the target varies.
        EXPECT_EQ(moves[m].tracks, (KV::StateMachine::KvSideTrackIndexArray{KV::StateMachine::KvSideTrackIndex{0, 0}})) << m;
        EXPECT_EQ(moves[m].target, expected[m]) << m;
    }
    // Checks the project itself, beside the events: the sides hold what the rule predicts, and the
    // total of 5 shows that no track was lost or doubled.
    EXPECT_EQ(result_counts, counts);
    EXPECT_EQ(total, 5);
}

TEST_F(KvTestCommandsTest, ShuffleTracksOnAProjectWithoutTracksMovesNothing)
{
    KvTestCommandsTestMoveRecorder recorder;
    ASSERT_EQ(runOnTestThread([&] { m_executor->runTest<KvTestCommandShuffleTracks>(); }), 0);
    // Without this delivery an empty list could merely mean that a move had not arrived yet.
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_TRUE(recorder.moves().empty());
}

TEST_F(KvTestCommandsTest, ClearGrooveReportsItsUseBeforeItClears)
{
    const auto files = toneFiles({"one.wav"}, 44100);
    auto* state = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
    using KV::ProjectHandling::ProjectStateFlags;
    ASSERT_EQ(runOnTestThread([&] {
                  m_executor->runTest<KvTestCommandAddFiles>(files);
                  m_executor->runTest<KvTestCommandGenerateGroove>();
              }),
              0);
    // Makes sure there is a groove to clear; otherwise the wait for the flag to go would succeed
    // at once and prove nothing.
    ASSERT_TRUE(state->hasFlags(ProjectStateFlags::HasGrooveData));
    // Begun after the groove is generated, so the count below covers the clear command alone.
    KV::Test::KvLogCapture log;
    // With assertions that only report, the command goes on and clears.
    {
        // Expects the failed check within this block only, so the setup above and the checks below
        // are not covered by it.
        const KV::Test::KvExpectedFailedChecks expected("Command is not allowed to be used any more.");
        ASSERT_EQ(runOnTestThread([&] { m_executor->runTest<KvTestCommandClearGroove>(); }), 0);
    }
    EXPECT_EQ(log.count("Command is not allowed to be used any more."), 1);
    // The flag may still be set when the command returns, so the loop is pumped until it falls.
    // The state is compared after that, once the clearing has taken effect.
    EXPECT_TRUE(pumpMessageLoopUntil([state] { return !state->hasFlags(ProjectStateFlags::HasGrooveData); }));
    EXPECT_EQ(KvAutomatedTestHelper::getStateId(), StateId::DiscLayout);
}
