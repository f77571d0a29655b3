/*
 * Drives the new, load, save and groove commands through the executor and compares side counts,
 * track counts and project files with what each command should leave. For unsaved projects, a
 * table pairs every answer to the save question with a check; runGenericTest brings the project
 * into four unsaved states and calls the check in each, and the check does its work inside
 * runCheck, which clears up after it. The mock's stored answer and the test project file are
 * shared by these steps, so the answer has to be set before a command runs and put back after the
 * clean-up.
 */
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_ProjectProcessing.h"

#include "Logging/KvLog.h"
#include "Test/AutomatedTest/KvAutomatedTestCaseExecutor.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/AutomatedTest/KvITestManager.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddFiles.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddSide.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandGenerateGroove.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandLoadProject.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandNewProject.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandSaveProject.h"
#include "Test/Mockups/KvUserInteractionMock.h"
#include "Test/TestData/KvTestData.h"
#include "Test/TestData/KvTestDataCatalogue.h"
#include "Test/TestData/KvTestingPaths.h"
#include "Test/Utilities/KvTestVerify.h"

#include <optional>
#include <vector>

namespace KV::Test::AutomatedTest
{
using KV::Test::Util::KvTestingDataFiles;
using KV::Test::Util::KvTestVerify;
using KV::UI::KvUserResponse;
using StateMachineClient::StateId;

KvAutomatedTestCases_ProjectProcessing::KvAutomatedTestCases_ProjectProcessing()
    : KvAutomatedTestCasesBase(TestCasesId::ProjectProcessing)
{
}

// An empty list of data sets runs nothing, not even the version files, which take nothing from the
// set.
void KvAutomatedTestCases_ProjectProcessing::run(std::shared_ptr<KvTestExecutionParameters> parameters)
{
    for (const auto& files : parameters->m_test_data)
    {
        testAllProjectFileVersions();
        testProjectProcessingWithUnsavedProject(files, KV::Test::AutomatedTest::TestData::ProjectFile_48_24);
        testProjectProcessingLargeProjects(files);
    }
}

// Reads the state once and does not wait, so the command before it must have finished its work.
void KvAutomatedTestCases_ProjectProcessing::verifyIdle()
{
    KvTestVerify::verify(KvAutomatedTestHelper::getStateId() == StateId::DiscLayout);
}

void KvAutomatedTestCases_ProjectProcessing::testAllProjectFileVersions()
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    auto& executor = *m_executor;
    const auto folders = KV::Test::Util::KvTestingPaths::getFilesPerFolder(
        KV::Test::AutomatedTest::TestData::AllProjectFileVersions);
    for (const auto& [folder, files] : folders)
    {
        for (const auto& file : files)
        {
            // From a new project, so that what the checks see comes from the file.
            executor.runTest<KvTestCommandNewProject>();
            // Loaded under the UserCommand policy, whereas the large project further down is
            // loaded with Direct.
            executor.runTest<KvTestCommandLoadProject>(file, InvocationPolicy::UserCommand);
            verifyLoadedVersionFile(file);
        }
    }
}

namespace
{
// The tracks of each side that loading `file` must give, from the test data
// generator's table of project files; empty when the table does not hold it.
std::optional<std::vector<int>> projectProcessingTableShape(const juce::File& file)
{
    // The table holds paths relative to this root, so each is made absolute before the comparison:
    // with a root of /data, the entry a/b matches the file /data/a/b. The first match wins.
    const juce::File root{juce::String(KV::Test::Util::KvTestingPaths::getNextCloudRoot())};
    for (const auto& entry : KV::Test::Util::KvTestDataCatalogue::projectFiles())
        if (root.getChildFile(juce::String(entry.relativePath())) == file)
            return entry.tracksPerSide();
    return std::nullopt;
}
} // namespace

// Compares the loaded project with its table entry. A shape of {12, 10} demands two sides, with 12
// files on side 0 and 10 on side 1. A file that the table does not hold fails the check, so a new
// version file needs an entry there too.
void KvAutomatedTestCases_ProjectProcessing::verifyLoadedVersionFile(const juce::File& file)
{
    KV_LOG(Debug, Test, "Loaded project file of an older version: " << file.getFullPathName().toStdString());
    verifyIdle();
    auto& helper = *m_helper;
    const auto shape = projectProcessingTableShape(file);
    KvTestVerify::verify(shape.has_value());
    if (!shape)
        return;
    KvTestVerify::verify(helper.getNumSides() == static_cast<int>(shape->size()));
    // Bounded by both counts: when the project has fewer sides than the table says, the check
    // above has failed already, and getNumFiles must not be asked for a side that is not there.
    for (int side = 0; side < static_cast<int>(shape->size()) && side < helper.getNumSides(); ++side)
        KvTestVerify::verify(helper.getNumFiles(side) == (*shape)[static_cast<std::size_t>(side)]);
}

void KvAutomatedTestCases_ProjectProcessing::runCheck(const juce::File& project_file,
                                                      const std::function<void()>& action_and_checks)
{
    auto& helper = *m_helper;
    auto* mock = m_test_manager->getUserInteractionMock();
    // A saved project would raise no question about its changes, and the answer under test would
    // go unused.
    KvTestVerify::verify(!helper.isProjectSaved());
    action_and_checks();
    helper.deleteFileIfExists(project_file.getFullPathName().toStdString());

    // The answer under test may be Cancel or Yes, which could keep the project or write the file
    // again during this clean-up. No is put in its place for the one command and the old answer
    // restored, because runGenericTest sets it once for all four of its checks.
    const KvUserResponse answer = mock->getUserResponse();
    mock->setUserResponse(KvUserResponse::No);
    m_executor->runTest<KvTestCommandNewProject>();
    mock->setUserResponse(answer);
}

// Builds one check for each pairing of command and answer and hands them to runGenericTest. The
// checks capture the locals of this method by reference, which holds because they are called
// before it returns.
void KvAutomatedTestCases_ProjectProcessing::testProjectProcessingWithUnsavedProject(KvTestingDataFiles audio_files,
                                                                                     KvTestingDataFiles project_file)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    auto& executor = *m_executor;
    auto& helper = *m_helper;
    auto* mock = m_test_manager->getUserInteractionMock();
    const juce::File project_to_load = project_file.getFile();

    // A file left from earlier (the test project file is shared) must not
    // pass for one written now: it goes before the action whenever the check
    // expects the action to write it, or not to.
    const auto remove_unless_loaded = [&helper](const juce::File& file, bool new_project, KvUserResponse answer) {
        // The file stays only for a loaded project answered with No or Cancel, where the check
        // expects to find it untouched. With Yes it goes even for a loaded project, so that
        // finding it afterwards proves a save.
        if (new_project || answer == KvUserResponse::Yes)
            helper.deleteFileIfExists(file.getFullPathName().toStdString());
    };

    const Check new_yes = [&](juce::File file, bool new_project) {
        runCheck(file, [&] {
            remove_unless_loaded(file, new_project, KvUserResponse::Yes);
            // Set before the command, since the save happens while the command runs.
            mock->setSaveProjectFile(file);
            executor.runTest<KvTestCommandNewProject>(InvocationPolicy::UserCommand);
            helper.waitUntilIdle(KvAutomatedTestHelper::DefaultTimeoutMs);
            KvTestVerify::verify(helper.fileExists(file));
        });
    };
    const Check new_no = [&](juce::File file, bool new_project) {
        runCheck(file, [&] {
            remove_unless_loaded(file, new_project, KvUserResponse::No);
            executor.runTest<KvTestCommandNewProject>(InvocationPolicy::UserCommand);
            helper.waitUntilIdle(KvAutomatedTestHelper::DefaultTimeoutMs);
            // With No, a new project must have no file (new_project true, fileExists false), while
            // a loaded one must still have the file it came from.
            KvTestVerify::verify(helper.fileExists(file) == !new_project);
        });
    };
    const Check new_cancel = [&](juce::File file, bool new_project) {
        runCheck(file, [&] {
            remove_unless_loaded(file, new_project, KvUserResponse::Cancel);
            // Counted before the command, as a New that went through would empty the project.
            const int tracks_before = helper.getNumFilesOfAllSides();
            executor.runTest<KvTestCommandNewProject>(InvocationPolicy::UserCommand);
            helper.waitUntilIdle(KvAutomatedTestHelper::DefaultTimeoutMs);
            // Cancel keeps the project as it was, changes and all.
            KvTestVerify::verify(helper.getNumFilesOfAllSides() == tracks_before);
            KvTestVerify::verify(!helper.isProjectSaved());
            KvTestVerify::verify(helper.fileExists(file) == !new_project);
        });
    };
    const Check load_yes = [&](juce::File file, bool new_project) {
        runCheck(file, [&] {
            remove_unless_loaded(file, new_project, KvUserResponse::Yes);
            mock->setSaveProjectFile(file);
            // The project loaded here is not the one being saved, so the check looks at the file
            // of the project that was open before.
            executor.runTest<KvTestCommandLoadProject>(project_to_load, InvocationPolicy::UserCommand);
            helper.waitUntilIdle(KvAutomatedTestHelper::DefaultTimeoutMs);
            KvTestVerify::verify(helper.fileExists(file));
        });
    };
    const auto load_without_saving = [&](KvUserResponse answer) {
        // The answer is captured by value: it is a parameter of the outer lambda and is gone once
        // that returns, while the check lives on in the table below.
        return Check([&, answer](juce::File file, bool new_project) {
            runCheck(file, [&] {
                remove_unless_loaded(file, new_project, answer);
                executor.runTest<KvTestCommandLoadProject>(project_to_load, InvocationPolicy::Direct);
                helper.waitUntilIdle(KvAutomatedTestHelper::DefaultTimeoutMs);
                // Neither answer may write the project, so one check on the file serves both.
                KvTestVerify::verify(helper.fileExists(file) == !new_project);
            });
        });
    };

    // The answer and the check of a row must belong together: runGenericTest gives the answer to
    // the mock, while the check decides by its own which file to remove first.
    struct GenericRun
    {
        const char* log_line;
        KvUserResponse answer;
        Check check;
    };
    const GenericRun runs[] = {
        {"Generic test run: Project New, Save YES", KvUserResponse::Yes, new_yes},
        {"Generic test run: Project New, Save NO", KvUserResponse::No, new_no},
        {"Generic test run: Project New, Save Cancel", KvUserResponse::Cancel, new_cancel},
        {"Generic test run: Project Load, Save YES", KvUserResponse::Yes, load_yes},
        {"Generic test run: Project Load, Save NO", KvUserResponse::No, load_without_saving(KvUserResponse::No)},
        {"Generic test run: Project Load, Save Cancel", KvUserResponse::Cancel,
         load_without_saving(KvUserResponse::Cancel)},
    };

    executor.runTest<KvTestCommandNewProject>(InvocationPolicy::UserCommand);
    for (const auto& generic_run : runs)
    {
        KV_LOG(Debug, Test, generic_run.log_line);
        runGenericTest(audio_files, generic_run.answer, generic_run.check);
    }
}

// Calls the check in four states: files added, files added with a groove, and a loaded project
// without and with a groove. The first two pass true for new_project and the shared test file, the
// last two false and the file loaded.
void KvAutomatedTestCases_ProjectProcessing::runGenericTest(KvTestingDataFiles audio_files, KvUserResponse answer,
                                                            Check check)
{
    auto& executor = *m_executor;
    auto& helper = *m_helper;
    auto* mock = m_test_manager->getUserInteractionMock();
    const juce::File test_project_file = helper.getTestProjectFile();

    // Leftover changes are thrown away with No first; only then does the answer under test take
    // effect.
    mock->setUserResponse(KvUserResponse::No);
    executor.runTest<KvTestCommandNewProject>(InvocationPolicy::Direct);
    mock->setUserResponse(answer);

    KV_LOG(Debug, Test, "Generic test: add files & state DiscLayout");
    executor.runTest<KvTestCommandAddFiles>(audio_files.getFiles());
    check(test_project_file, true);

    KV_LOG(Debug, Test, "Generic test: add files & generate groove");
    // The files are added again because runCheck left the project new and empty.
    executor.runTest<KvTestCommandAddFiles>(audio_files.getFiles());
    executor.runTest<KvTestCommandGenerateGroove>();
    check(test_project_file, true);

    KV_LOG(Debug, Test, "Generic test: load project without groove, state DiscLayout");
    juce::File saved = helper.addFileAndSaveProject(audio_files.getFile(), true);
    executor.runTest<KvTestCommandNewProject>(InvocationPolicy::Direct);
    executor.runTest<KvTestCommandLoadProject>(saved, InvocationPolicy::Direct);
    // A project just loaded counts as saved. Clearing the flag makes it unsaved without altering
    // its contents, which is what runCheck demands at its start.
    helper.setProjectSaved(false);
    check(saved, false);

    KV_LOG(Debug, Test, "Generic test: load project with groove, state GrooveAnalysis");
    saved = helper.addFileGenerateGrooveAndSaveProject(audio_files.getFile(), true);
    executor.runTest<KvTestCommandNewProject>(InvocationPolicy::Direct);
    executor.runTest<KvTestCommandLoadProject>(saved, InvocationPolicy::Direct);
    helper.setProjectSaved(false);
    check(saved, false);

    // The test that follows starts with No instead of the answer of this run.
    mock->setUserResponse(KvUserResponse::No);
}

// Ignores the data set and fills every side from the same one-side set.
void KvAutomatedTestCases_ProjectProcessing::testProjectProcessingLargeProjects(KvTestingDataFiles /*files*/)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    auto& executor = *m_executor;
    auto& helper = *m_helper;
    const auto& one_side = KV::Test::AutomatedTest::TestData::AudioFiles_96k_OneSideFull;

    executor.runTest<KvTestCommandNewProject>(InvocationPolicy::Direct);
    executor.runTest<KvTestCommandAddFiles>(one_side.getFiles());
    // The first side is filled above, so three more make four.
    for (int i = 0; i < 3; ++i)
    {
        executor.runTest<KvTestCommandAddSide>();
        executor.runTest<KvTestCommandAddFiles>(one_side.getFiles());
    }
    verifyIdle();
    executor.runTest<KvTestCommandGenerateGroove>();
    verifyIdle();

    // Taken before the project is saved and replaced, to compare with after the load.
    const int sides = helper.getNumSides();
    const int tracks = helper.getNumFilesOfAllSides();
    const juce::File project_file = helper.getTestProjectFile();
    executor.runTest<KvTestCommandSaveProject>(project_file, InvocationPolicy::Direct);
    // Emptied before the load, so that the counts below cannot be met by what was there already.
    executor.runTest<KvTestCommandNewProject>();
    verifyIdle();
    executor.runTest<KvTestCommandLoadProject>(project_file, InvocationPolicy::Direct);
    verifyIdle();
    // What was saved comes back.
    KvTestVerify::verify(helper.getNumSides() == sides);
    KvTestVerify::verify(helper.getNumFilesOfAllSides() == tracks);
}
} // namespace KV::Test::AutomatedTest
