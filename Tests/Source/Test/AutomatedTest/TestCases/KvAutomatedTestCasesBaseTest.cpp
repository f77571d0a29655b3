/*
 * Checks what the TestPrePostSteps guard does around a self-test method: it prepares a new project
 * and a default answer on entry, and ends on a new project on exit. A small case class notes the
 * state it sees inside its methods, and the tests compare those notes with the log, the status
 * line and the project afterwards. Methods run through runOnTestThread, whose result is the code
 * of the error that ended the work, or 0. The nesting count is static, so each test has to leave
 * it at 0 for the next one.
 */
#include "Source/Test/KvSelfTestApplication.h"
#include "Source/Test/KvSelfTestSupport.h"

#include "Support/KvLogCapture.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCasesBase.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_Settings.h"
#include "Test/AutomatedTest/TestCases/TestPrePostSteps.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddFiles.h"

#include <string>

using namespace KV::Test::AutomatedTest;
using KV::Test::KvSelfTestApplication;

namespace
{
// A case class with test methods that note what they see.
class KvCasesBaseTestCases : public KvAutomatedTestCasesBase
{
public:
    KvCasesBaseTestCases() : KvAutomatedTestCasesBase(TestCasesId::Custom) {}
    // Empty because the tests call the methods below directly instead of going through a run.
    void run(std::shared_ptr<KvTestExecutionParameters>) override {}

    void addFiles(const juce::Array<juce::File>& files)
    {
        // The guard comes first, so its entry steps are done before anything is noted and its exit
        // steps run after the last note.
        TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
        answer_at_start = m_test_manager->getUserInteractionMock()->getUserResponse();
        nested_inside = getNestedTestCount();
        m_executor->runTest<KvTestCommandAddFiles>(files);
        tracks_inside = m_helper->getNumFilesOfAllSides();
    }

    void outer(const juce::Array<juce::File>& files)
    {
        TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
        // The inner guard raises the nesting count from 1 to 2 and lowers it again on return. Its
        // exit also makes a new project, so the tracks added by the inner call are gone when the
        // next line counts them.
        addFiles(files);
        tracks_after_inner = m_helper->getNumFilesOfAllSides();
        nested_after_inner = getNestedTestCount();
    }

    // The step after it fails: the run is stopped meanwhile.
    void stopsMeanwhile()
    {
        TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
        // Set while the guard is still alive, so its exit steps are what meet the stop request,
        // not this method's body.
        KvAutomatedTestHelper::setStopTests(true);
    }

    // The methods as the application's source locations name them.
    const std::string add_files_signature = "{anonymous}::KvCasesBaseTestCases::addFiles";
    // These names have to follow the class and its methods: the log is searched for them, and
    // after a rename a line expected 0 times would still be counted as 0.
    const std::string outer_signature = "{anonymous}::KvCasesBaseTestCases::outer";
    // Start values differ from every expected result: a method that never ran leaves Cancel or -1
    // behind, whereas 0 could be a real count.
    KV::UI::KvUserResponse answer_at_start = KV::UI::KvUserResponse::Cancel;
    int nested_inside = -1;
    int tracks_inside = -1;
    int tracks_after_inner = -1;
    int nested_after_inner = -1;
};

class KvAutomatedTestCasesBaseTest : public KvSelfTestApplication
{
protected:
    // "De-Initialising ..." contains "Initialising ...": told apart here.
    static int initialisingLines(const KV::Test::KvLogCapture& log, const std::string& method)
    {
        // A plain search also hits the de-initialising lines, so these are subtracted. With one
        // De-Initialising line and no Initialising line for a method, the search finds 1 and the
        // result is 1 - 1 = 0.
        return log.count("Initialising for test " + method) - deInitialisingLines(log, method);
    }
    static int deInitialisingLines(const KV::Test::KvLogCapture& log, const std::string& method)
    {
        return log.count("De-Initialising for test " + method);
    }

    // A project that is not empty before the test method starts.
    void addOneTrack(const juce::File& file)
    {
        ASSERT_EQ(runOnTestThread([&] { m_executor->runTest<KvTestCommandAddFiles>(file); }), 0);
    }
    int tracks()
    {
        // Stays -1 if the work ends before the count is read, so a failed read cannot pass for an
        // empty project.
        int count = -1;
        runOnTestThread([&] { count = m_helper->getNumFilesOfAllSides(); });
        return count;
    }
};
} // namespace

TEST_F(KvAutomatedTestCasesBaseTest, ATestMethodRunsFromANewProjectToANewProject)
{
    const auto files = toneFiles({"one.wav", "two.wav"});
    // One track is already there: without a new project at the start, the method would count 3
    // tracks instead of 2.
    addOneTrack(files[0]);
    // Differs from the No expected inside the method, so that answer has to come from the guard.
    mock()->setUserResponse(KV::UI::KvUserResponse::Cancel);
    KvCasesBaseTestCases cases;
    KV::Test::KvLogCapture log;
    KV::Test::KvStatusLineRecorder status;
    ASSERT_EQ(runOnTestThread([&] { cases.addFiles(files); }), 0);
    // Posted messages are delivered before the recorder is read, so that its last line is the one
    // left by the method's end.
    ASSERT_TRUE(KV::Test::deliverPosted());

    EXPECT_EQ(cases.answer_at_start, KV::UI::KvUserResponse::No);
    EXPECT_EQ(cases.nested_inside, 1);
    EXPECT_EQ(cases.tracks_inside, 2) << "the test started on an empty project";
    EXPECT_EQ(tracks(), 0) << "and ended on one";
    EXPECT_EQ(KvAutomatedTestCasesBase::getNestedTestCount(), 0);
    EXPECT_EQ(initialisingLines(log, cases.add_files_signature), 1);
    EXPECT_EQ(deInitialisingLines(log, cases.add_files_signature), 1);

    // The status line shows the method while it runs and is blank after it.
    const auto lines = status.lines();
    ASSERT_FALSE(lines.empty());
    bool shown = false;
    for (const auto& line : lines)
        shown = shown || line.text.find("KvCasesBaseTestCases::addFiles") != std::string::npos;
    EXPECT_TRUE(shown);
    EXPECT_EQ(lines.back().text, " ");
    EXPECT_EQ(lines.back().value, 200.0);
}

TEST_F(KvAutomatedTestCasesBaseTest, TwoMethodsInARowEachStartFromANewProject)
{
    const auto files = toneFiles({"one.wav", "two.wav"});
    KvCasesBaseTestCases cases;
    for (int round = 0; round < 2; ++round)
    {
        // Set again in each round, otherwise the No left by the first round could satisfy the
        // check in the second.
        mock()->setUserResponse(KV::UI::KvUserResponse::Yes);
        ASSERT_EQ(runOnTestThread([&] { cases.addFiles(files); }), 0) << round;
        EXPECT_EQ(cases.tracks_inside, 2) << round;
        EXPECT_EQ(cases.answer_at_start, KV::UI::KvUserResponse::No) << round;
    }
}

TEST_F(KvAutomatedTestCasesBaseTest, ANestedMethodPreparesNothingButStillEndsOnANewProject)
{
    const auto files = toneFiles({"one.wav", "two.wav"});
    KvCasesBaseTestCases cases;
    KV::Test::KvLogCapture log;
    ASSERT_EQ(runOnTestThread([&] { cases.outer(files); }), 0);
    EXPECT_EQ(cases.nested_inside, 2);
    EXPECT_EQ(cases.tracks_inside, 2);
    EXPECT_EQ(cases.tracks_after_inner, 0);
    EXPECT_EQ(cases.nested_after_inner, 1);
    EXPECT_EQ(KvAutomatedTestCasesBase::getNestedTestCount(), 0);
    EXPECT_EQ(initialisingLines(log, cases.outer_signature), 1);
    // Only the outermost guard prepares, yet both guards log their end.
    EXPECT_EQ(initialisingLines(log, cases.add_files_signature), 0);
    EXPECT_EQ(deInitialisingLines(log, cases.add_files_signature), 1);
    EXPECT_EQ(deInitialisingLines(log, cases.outer_signature), 1);
}

TEST_F(KvAutomatedTestCasesBaseTest, AFailureAfterTheMethodIsKeptForTheRunnerNotThrownFromTheGuard)
{
    KvCasesBaseTestCases cases;
    KV::Test::KvLogCapture log;
    // The method itself returns; the stop reported by the step after it
    // waits in the case object.
    EXPECT_EQ(runOnTestThread([&] { cases.stopsMeanwhile(); }), 0);
    EXPECT_EQ(KvAutomatedTestCasesBase::getNestedTestCount(), 0);
    EXPECT_TRUE(cases.hasPendingFailure());
    EXPECT_EQ(log.count("The step after the test failed"), 1);
    // The first call throws the kept failure and clears it, so the second call below returns 0.
    EXPECT_EQ(runOnTestThread([&] { cases.rethrowPendingFailure(); }), 450);
    EXPECT_FALSE(cases.hasPendingFailure());
    EXPECT_EQ(runOnTestThread([&] { cases.rethrowPendingFailure(); }), 0);
}

TEST_F(KvAutomatedTestCasesBaseTest, TheSettingsCasesChangeNothing)
{
    const auto files = toneFiles({"one.wav"});
    addOneTrack(files[0]);
    KvAutomatedTestCases_Settings settings;
    EXPECT_EQ(settings.getTestCasesId(), TestCasesId::Settings);
    EXPECT_EQ(settings.getTestCasesName(), "");
    settings.setTestCasesName("Settings");
    EXPECT_EQ(settings.getTestCasesName(), "Settings");
    KV::Test::KvLogCapture log;
    ASSERT_EQ(runOnTestThread([&] {
                  settings.run(std::make_shared<KvTestExecutionParameters>(TestType::AllTests));
              }),
              0);
    // A guarded test method would have ended on a new project, so the surviving track shows that
    // none ran.
    EXPECT_EQ(tracks(), 1);
    EXPECT_EQ(log.count("[      Test]"), 0);
}
