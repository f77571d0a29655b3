/*
 * Takes a project through its whole life for each data set: fill, shuffle, presets, delete, save,
 * load, generate a groove, save and load again. The steps share one project and one project file,
 * and some depend on what the step before them left, so their order matters. After the commands,
 * the steps compare track counts, the number of sides, the saved flag and the state with what the
 * data set implies. A separate check loads a reference project and compares the digests of its
 * groove and preview with stored ones.
 */
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_FunctionalityTest.h"

#include "Components/ProjectHandling/KvIProjectState.h"
#include "Infrastructure/StateMachine/KvStateMachineIds.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Test/AutomatedTest/KvAutomatedTestCaseExecutor.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_Presets.h"
#include "Test/AutomatedTest/TestCases/TestPrePostSteps.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddFiles.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddSide.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddSides.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandDeleteTrack.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandGenerateGroove.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandLoadProject.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandNewProject.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandSaveProject.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandShuffleTracks.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandStartAndCancelGrooveProcessing.h"
#include "Test/TestData/KvTestData.h"
#include "Test/TestData/KvHashReference.h"
#include "Test/Utilities/KvTestVerify.h"

namespace KV::Test::AutomatedTest
{
using KV::Test::Util::KvTestVerify;
using StateMachineClient::StateId;

namespace
{
// The digests of side 0 of the hash reference project: its groove, then its
// analog preview.
constexpr const char* FunctionalityTestGrooveHashReference = TestData::HashReferenceGrooveDigest;
constexpr const char* FunctionalityTestPreviewHashReference = TestData::HashReferencePreviewDigest;
} // namespace

KvAutomatedTestCases_FunctionalityTest::KvAutomatedTestCases_FunctionalityTest()
    : KvAutomatedTestCasesBase(TestCasesId::FunctionalityTest)
{
}

void KvAutomatedTestCases_FunctionalityTest::run(std::shared_ptr<KvTestExecutionParameters> parameters)
{
    for (const auto& data : parameters->m_test_data)
        shortTest(data);
}

void KvAutomatedTestCases_FunctionalityTest::shortTest(KV::Test::Util::KvTestingDataFiles data)
{
    // One frame spans the whole course, so the failures of all steps end in the same cleanup.
    TestPrePostSteps test_steps(this, KV_SOURCE_LOCATION);

    const juce::File project_file = m_helper->getTestProjectFile();
    const juce::Array<juce::File> files = data.getFiles();

    stepFillAndShuffle(files);
    stepPresets();
    stepDeleteTracks(files);
    stepSaveProject(files, project_file, NumSidesOfSavedProject);
    // A copy is needed because stepLoadProject takes a non-const reference, which cannot bind to
    // the const project_file.
    juce::File file_to_load = project_file;
    stepLoadProject(file_to_load, files, NumSidesOfSavedProject);
    m_executor->runTest<KvTestCommandNewProject>();
}

void KvAutomatedTestCases_FunctionalityTest::stepFillAndShuffle(juce::Array<juce::File> files)
{
    // Adds the whole set each time, so the count may overshoot: if the minimum were 10, a set of 4
    // files would be added three times and give 12 tracks. The set must not be empty, or the count
    // would never rise and the loop never end.
    while (m_helper->getNumFiles(0) < MinTracksOfFillStep)
        m_executor->runTest<KvTestCommandAddFiles>(files);
    m_executor->runTest<KvTestCommandAddSides>();
    m_executor->runTest<KvTestCommandShuffleTracks>();
    m_executor->runTest<KvTestCommandNewProject>();
}

void KvAutomatedTestCases_FunctionalityTest::stepPresets()
{
    // Its test methods run nested in the frame of shortTest, so they do not get a new project at
    // their start, but each one leaves a new project at its end.
    KvAutomatedTestCases_Presets presets;
    presets.shortTest();
    // A failure after one of its test methods is kept in the local object:
    // it fails this course before the object goes.
    presets.rethrowPendingFailure();
}

void KvAutomatedTestCases_FunctionalityTest::stepDeleteTracks(juce::Array<juce::File> files)
{
    const int num_files = files.size();
    // The counts below are absolute, so the step starts from an empty project whatever the presets
    // left.
    m_executor->runTest<KvTestCommandNewProject>();
    m_executor->runTest<KvTestCommandAddFiles>(files);

    KvTestVerify::verify(m_helper->getNumFilesOfAllSides() == num_files);
    KvTestVerify::verify(m_helper->getNumFiles(0) == num_files);
    KvTestVerify::verify(m_helper->getNumSides() == 1);
    KvTestVerify::verify(KvAutomatedTestHelper::getStateId() == StateId::DiscLayout);
    KvTestVerify::verify(!m_helper->isProjectSaved());

    // Index 0 is right every time, because the remaining tracks move up: with 3 files the first
    // track is deleted while 3, 2 and then 1 are left.
    for (int i = 0; i < num_files; ++i)
        m_executor->runTest<KvTestCommandDeleteTrack>(0, 0);

    KvTestVerify::verify(m_helper->getNumFilesOfAllSides() == 0);
    // Deleting the last track must not remove the side; stepSaveProject relies on finding it.
    KvTestVerify::verify(m_helper->getNumSides() == 1);
}

// Starts without a new project: it needs the one empty side that stepDeleteTracks leaves.
void KvAutomatedTestCases_FunctionalityTest::stepSaveProject(juce::Array<juce::File> files, juce::File project_file,
                                                             int num_sides)
{
    m_executor->runTest<KvTestCommandAddFiles>(files);
    // Begins at 1 because side 0 already exists and has just been filled. With 4 files and 2 sides
    // the loop runs once and the project holds 8 tracks.
    for (int side = 1; side < num_sides; ++side)
    {
        m_executor->runTest<KvTestCommandAddSide>();
        m_executor->runTest<KvTestCommandAddFiles>(files);
    }
    verifyTrackCounts(files.size(), num_sides);
    // Checked before saving, so that the same flag being set afterwards shows the effect of the
    // save.
    KvTestVerify::verify(!m_helper->isProjectSaved());

    m_executor->runTest<KvTestCommandSaveProject>(project_file);
    KvTestVerify::verify(m_helper->isProjectSaved());
    verifyTrackCounts(files.size(), num_sides);
}

// Expects the file written by stepSaveProject, with the same files and number of sides. It is
// loaded twice: first as saved without a groove run, then as saved after one.
void KvAutomatedTestCases_FunctionalityTest::stepLoadProject(juce::File& project_file, juce::Array<juce::File> files,
                                                             int num_sides)
{
    const int num_files = files.size();
    m_executor->runTest<KvTestCommandNewProject>();
    m_executor->runTest<KvTestCommandLoadProject>(project_file);
    verifyTrackCounts(num_files, num_sides);
    KvTestVerify::verify(m_helper->isProjectSaved());
    KvTestVerify::verify(KvAutomatedTestHelper::getStateId() == StateId::DiscLayout);

    // The cancelled run comes first, so the full run also shows that cancelling left the project
    // usable.
    m_executor->runTest<KvTestCommandStartAndCancelGrooveProcessing>();
    m_executor->runTest<KvTestCommandGenerateGroove>();
    verifyTrackCounts(num_files, num_sides);
    KvTestVerify::verify(KvAutomatedTestHelper::getStateId() == StateId::DiscLayout);
    // Generating the groove changes the project, so it must count as unsaved until the next save.
    KvTestVerify::verify(!m_helper->isProjectSaved());

    m_executor->runTest<KvTestCommandSaveProject>(project_file);
    verifyTrackCounts(num_files, num_sides);
    KvTestVerify::verify(m_helper->isProjectSaved());

    // Clears the project, so that the counts checked after the load can only come from the file.
    m_executor->runTest<KvTestCommandNewProject>();
    m_executor->runTest<KvTestCommandLoadProject>(project_file);
    verifyTrackCounts(num_files, num_sides);
    KvTestVerify::verify(m_helper->isProjectSaved());
}

// The total alone is not enough: with 4 tracks expected on each of 2 sides, 5 and 3 also add up to
// 8. Only the check of each side tells them apart.
void KvAutomatedTestCases_FunctionalityTest::verifyTrackCounts(int tracks_per_side, int num_sides)
{
    KvTestVerify::verify(m_helper->getNumFilesOfAllSides() == tracks_per_side * num_sides);
    for (int side = 0; side < num_sides; ++side)
        KvTestVerify::verify(m_helper->getNumFiles(side) == tracks_per_side);
    KvTestVerify::verify(m_helper->getNumSides() == num_sides);
}

void KvAutomatedTestCases_FunctionalityTest::checkHashReference()
{
    m_executor->runTest<KvTestCommandLoadProject>(TestData::HashReferenceProject.getFile());
    // The load posts a groove run after it has ended: idle alone may come
    // before that run. Its data are there once the project has them.
    using KV::ProjectHandling::ProjectStateFlags;
    auto* project_state = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
    // The lambda states when to go on waiting, hence the negation. A timeout fails the
    // verification.
    KvTestVerify::verify(m_helper->waitWhile(KvAutomatedTestHelper::DefaultTimeoutMs, 100, [&] {
        return !project_state->hasFlags(ProjectStateFlags::HasGrooveData | ProjectStateFlags::HasPreviewData);
    }));
    // The data may be there before the run has fully ended, so the digests are taken only once the
    // application is idle.
    KvTestVerify::verify(m_helper->waitUntilIdle(KvAutomatedTestHelper::DefaultTimeoutMs));

    const juce::String groove_hash = m_helper->getGrooveHashOfSide(0);
    const juce::String preview_hash = m_helper->getPreviewHashOfSide(0);
    // Logged ahead of the comparison, so that a mismatch leaves the actual digests in the log.
    KV_LOG(Debug, Test, "Hash reference project, side 0. Groove: " << groove_hash.toStdString()
                                                                    << ", preview: " << preview_hash.toStdString());
    KvTestVerify::verify(groove_hash == FunctionalityTestGrooveHashReference);
    KvTestVerify::verify(preview_hash == FunctionalityTestPreviewHashReference);

    // No test frame surrounds this method, so it clears the reference project itself.
    m_executor->runTest<KvTestCommandNewProject>();
}
} // namespace KV::Test::AutomatedTest
