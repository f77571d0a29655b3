#include "Source/Test/AutomatedTest/TestCases/KvTestCasesApplication.h"

#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_ProjectProcessing.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddFiles.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandNewProject.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandSaveProject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KV::Test::AutomatedTest;
using KV::Test::Util::KvTestDataLocation;
using KV::Test::Util::KvTestingDataFiles;

namespace
{
constexpr int KvProjectProcessingTestFailed = static_cast<int>(KV::ErrorHandling::ErrorCode::Test::AutomatedTestFailed);

class KvAutomatedTestCasesProjectProcessingRun : public KV::Test::KvTestCasesApplication
{
protected:
    // A project of `audio`'s first file saved as "projects/Reference.groove", as a data set.
    KvTestingDataFiles referenceProject(const KvTestingDataFiles& audio)
    {
        const juce::File file = m_components.home().getChildFile("projects").getChildFile("Reference.groove");
        file.getParentDirectory().createDirectory();
        EXPECT_EQ(runOnTestThread([&] {
                      m_executor->runTest<KvTestCommandAddFiles>(juce::Array<juce::File>{audio.getFile()});
                      m_executor->runTest<KvTestCommandSaveProject>(file);
                      m_executor->runTest<KvTestCommandNewProject>();
                  }),
                  0);
        return KvTestingDataFiles("reference", KvTestDataLocation::CloudRoot, "projects", {"Reference.groove"});
    }

    // The folder of one older version below the project-files folder.
    juce::File versionFolder(const std::string& name)
    {
        const juce::File folder =
            m_components.home().getChildFile("Kelvane/ProjectFiles").getChildFile(juce::String(name));
        folder.createDirectory();
        return folder;
    }
};
} // namespace

// The longest run on its own, so that it has a time-out of its own.
using KvAutomatedTestCasesProjectProcessingAnswers = KvAutomatedTestCasesProjectProcessingRun;

TEST_F(KvAutomatedTestCasesProjectProcessingAnswers, EveryAnswerToTheSaveQuestionOnASetOfThreeFiles)
{
    // With three files, a loaded project of one of them keeps one track on
    // Cancel: the check compares with what the project held before.
    const auto audio = toneSet({"a.wav", "b.wav", "c.wav"}, 4410);
    const auto reference = referenceProject(audio);
    KvAutomatedTestCases_ProjectProcessing cases;
    EXPECT_EQ(runOnTestThread([&] { cases.testProjectProcessingWithUnsavedProject(audio, reference); },
                              std::chrono::seconds(800)),
              0);
    // Every check ends on a new, empty project.
    int tracks = -1;
    EXPECT_EQ(runOnTestThread([&] { tracks = m_helper->getNumFilesOfAllSides(); }), 0);
    EXPECT_EQ(tracks, 0);
}

TEST_F(KvAutomatedTestCasesProjectProcessingRun, AYesThatSavesElsewhereFailsAtTheFirstCheckDespiteAnOldFile)
{
    const auto audio = toneSet({"a.wav"}, 4410);
    const auto reference = referenceProject(audio);
    KvAutomatedTestCases_ProjectProcessing cases;

    // An old test project file lies where Yes should save; the application
    // is made to save somewhere else.
    const juce::File old_file = m_helper->getTestProjectFile();
    ASSERT_TRUE(old_file.replaceWithText("an older run's file"));
    const juce::File elsewhere = m_components.home().getChildFile("Elsewhere.groove");
    int commands = 0;
    m_executor->setBeforeCommandHook([&] {
        ++commands;
        mock()->setSaveProjectFile(elsewhere);
    });
    EXPECT_EQ(runOnTestThread([&] { cases.testProjectProcessingWithUnsavedProject(audio, reference); }),
              KvProjectProcessingTestFailed);
    // The saved copy is elsewhere; the first check (a new project with files,
    // answered Yes) caught it: new project, new project, new project, add
    // files, new project with the question.
    EXPECT_TRUE(elsewhere.existsAsFile());
    EXPECT_EQ(commands, 5 + 1); // and the new project that ends the method
}

TEST_F(KvAutomatedTestCasesProjectProcessingRun, OlderVersionFoldersWithoutFilesLoadNothing)
{
    for (const char* name : {"v1.0.0", "v1.0.1", "v1.1.0"})
        versionFolder(name);
    KvAutomatedTestCases_ProjectProcessing cases;
    int commands = 0;
    m_executor->setBeforeCommandHook([&] { ++commands; });
    EXPECT_EQ(runOnTestThread([&] { cases.testAllProjectFileVersions(); }), 0);
    EXPECT_EQ(commands, 2); // the new projects before and after the method
}

TEST_F(KvAutomatedTestCasesProjectProcessingRun, AFileInAVersionFolderThatIsNoProjectFailsItsLoadCheck)
{
    versionFolder("v1.0.0");
    ASSERT_TRUE(versionFolder("v1.0.1").getChildFile("notes.txt").replaceWithText("not a project"));
    versionFolder("v1.1.0");
    KvAutomatedTestCases_ProjectProcessing cases;
    EXPECT_EQ(runOnTestThread([&] { cases.testAllProjectFileVersions(); }), KvProjectProcessingTestFailed);
}
