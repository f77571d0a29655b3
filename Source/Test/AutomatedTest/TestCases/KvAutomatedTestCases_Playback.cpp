/*
 * Exercises the audio output through test commands and, for the playhead, through the audio
 * controller directly. For each data set the playhead test runs first, then the playback test. The
 * playhead test selects the sides one after another under the project lock, reads the sample
 * count, and sets the derived positions on the message thread. The playback test mutes the output
 * for its whole length and toggles playback between project operations, with fixed pauses first
 * and random ones at the end.
 */
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_Playback.h"

#include "Components/AudioController/KvIAudioController.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "Logging/KvLog.h"
#include "Test/AutomatedTest/KvAutomatedTestCaseExecutor.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddFiles.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddSide.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandGenerateGroove.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandNewProject.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandSaveProject.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandTogglePlayback.h"
#include "Utilities/FinalAction.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace KV::Test::AutomatedTest
{
namespace
{
void playbackCaseSleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace

KvAutomatedTestCases_Playback::KvAutomatedTestCases_Playback() : KvAutomatedTestCasesBase(TestCasesId::Playback) {}

void KvAutomatedTestCases_Playback::run(std::shared_ptr<KvTestExecutionParameters> parameters)
{
    for (const auto& files : parameters->m_test_data)
    {
        testPlayhead(files);
        testPlayback(files);
    }
}

std::vector<int> KvAutomatedTestCases_Playback::getPlayheadPositions(double sample_count)
{
    std::vector<int> positions;
    positions.reserve(PlayheadPositionsPerSide);
    // A side of 1000 samples gives 1000, 500, 333, 250 and so on down to 10. The first position is
    // the count itself, one past the last sample index. Below 99 samples the tail becomes 0, and
    // an empty side gives 99 zeros. The count has to fit an int for the cast to be defined.
    for (int i = 1; i <= PlayheadPositionsPerSide; ++i)
        positions.push_back(static_cast<int>(sample_count / i));
    return positions;
}

void KvAutomatedTestCases_Playback::testPlayback(KV::Test::Util::KvTestingDataFiles files)
{
    // Declared before the unmute guard, so it is destroyed after it: the output is unmuted before
    // the closing steps run.
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    auto& executor = *m_executor;
    auto& helper = *m_helper;

    helper.setAudioMuted(true);
    // A failed command leaves the test here: the output must not stay muted.
    const auto unmute = Orlisk::Lib::Util::finally([&helper] {
        // The guard may run while an exception from a failed command is passing, and a second one
        // escaping from it would end the program. Failures are therefore logged and go no further.
        try
        {
            helper.setAudioMuted(false);
        }
        catch (...)
        {
            KV_LOG(Error, Test, "Playback test: the audio output could not be unmuted");
        }
    });

    executor.runTest<KvTestCommandNewProject>();
    executor.runTest<KvTestCommandAddFiles>(files.getFiles());
    executor.runTest<KvTestCommandTogglePlayback>();
    playbackCaseSleep(2000);
    executor.runTest<KvTestCommandTogglePlayback>();

    // Each pass toggles playback once and does not toggle it back, so the next new project arrives
    // on top of it. For the last pass that is the one after the loop.
    for (int i = 0; i < 4; ++i)
    {
        executor.runTest<KvTestCommandNewProject>();
        executor.runTest<KvTestCommandAddFiles>(files.getFiles());
        executor.runTest<KvTestCommandTogglePlayback>();
        playbackCaseSleep(1000);
    }

    executor.runTest<KvTestCommandNewProject>();
    const juce::File project_file = helper.getTestProjectFile();
    executor.runTest<KvTestCommandAddFiles>(files.getFiles());
    executor.runTest<KvTestCommandGenerateGroove>();
    executor.runTest<KvTestCommandSaveProject>(project_file);
    executor.runTest<KvTestCommandTogglePlayback>();
    playbackCaseSleep(2000);
    executor.runTest<KvTestCommandTogglePlayback>();
    // Adds the files a second time, to a project that already has a groove and has been saved.
    executor.runTest<KvTestCommandAddFiles>(files.getFiles());

    // Twenty calls of two toggles make 40, an even number, so playback ends in the state it had
    // before the loop.
    for (int i = 0; i < 20; ++i)
        toggleRandomly();
}

void KvAutomatedTestCases_Playback::toggleRandomly()
{
    auto& executor = *m_executor;
    for (int i = 0; i < 2; ++i)
    {
        // Pauses 100 to 299 ms. Sleeping before the toggle also keeps the toggles of successive
        // calls apart.
        playbackCaseSleep(rand() % 200 + 100);
        executor.runTest<KvTestCommandTogglePlayback>();
    }
}

void KvAutomatedTestCases_Playback::testPlayhead(KV::Test::Util::KvTestingDataFiles files)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    auto& executor = *m_executor;
    auto& helper = *m_helper;

    executor.runTest<KvTestCommandAddFiles>(files.getFiles());
    executor.runTest<KvTestCommandAddSide>();
    executor.runTest<KvTestCommandAddFiles>(files.getFiles());

    KvIAudioController* controller = helper.getAudioController();
    const int sides = helper.getNumSides();
    // Goes from the last side down, so side 0 is the current one when the test ends.
    for (int side = sides - 1; side >= 0; --side)
    {
        double sample_count = 0.0;
        {
            using namespace KV::ProjectHandling;
            // The inner block releases the lock before the blocking call below. Holding it there
            // could deadlock if the message thread needs the lock to proceed. The side is selected
            // and its sample count read under the same lock, so the two belong together.
            KvProjectDataLock lock(LockFlags::AccessRead, KV_SOURCE_LOCATION);
            const auto access = lock.getAccess();
            access.setCurrentSideIndex(side);
            sample_count = static_cast<double>(access.getCurrentSideConst().getMetadataRefConst().m_audio_sample_count.get());
        }
        // The controller's playhead belongs to the message thread, which also
        // takes the side change: the positions follow it there.
        const auto positions = getPlayheadPositions(sample_count);
        // The positions are captured by reference, which holds because the call returns after the
        // lambda has run. All 99 are set in a single task.
        KV::Threading::KvMainThreadTask::callBlocking(KV_SOURCE_LOCATION, [controller, &positions] {
            for (const int position : positions)
                controller->setPlayheadPosition(position);
        });
    }
}
} // namespace KV::Test::AutomatedTest
