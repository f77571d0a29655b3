/*
 * Checks the mock that answers the application's dialogs during a self-test run. A table pairs
 * each scripted question with its setter and its dialog call, so one loop can prove that the
 * answers are independent of each other. The other tests cover when the test manager's mock is
 * handed out in place of the application's own interaction, and how an error shown to the mock is
 * kept until it is taken.
 */
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Source/Test/KvSelfTestSupport.h"
#include "Test/Mockups/KvUserInteractionMock.h"

#include <gtest/gtest.h>

#include <functional>

using KV::Test::Mockups::KvUserInteractionMock;
using KV::UI::KvIUserInteraction;
using KV::UI::KvUserResponse;

namespace
{
// One question of the mock: how it is scripted and how it is asked (Yes,
// the first button, is true for a yes/no question).
struct Question
{
    const char* name;
    // Taking the mock as first argument lets a plain pointer to a setter member be stored here,
    // while ask needs a lambda to supply the dialog's arguments.
    std::function<void(KvUserInteractionMock&, KvUserResponse)> set;
    std::function<KvUserResponse(KvUserInteractionMock&)> ask;
};

// Brings yes/no dialogs to the same type as the three-way ones, so that one comparison serves the
// whole table. Cancel can't come out of here.
KvUserResponse fromBool(bool answer)
{
    return answer ? KvUserResponse::Yes : KvUserResponse::No;
}

const std::vector<Question>& questions()
{
    // Built on the first call and shared afterwards. A question is covered by the loop below only
    // if it has a row here, with the setter and the dialog that belong together.
    static const std::vector<Question> table{
        {"save changes", &KvUserInteractionMock::setUserResponse,
         [](KvUserInteractionMock& m) { return m.showDialogSaveChanges(nullptr); }},
        {"apply settings", &KvUserInteractionMock::setUserResponseApplySettings,
         [](KvUserInteractionMock& m) { return m.showDialogApplySettings(); }},
        {"use markers", &KvUserInteractionMock::setUserResponseUseMarkers,
         [](KvUserInteractionMock& m) { return fromBool(m.showDialogUseMarkers("a.wav")); }},
        {"corrupt preset", &KvUserInteractionMock::setUserResponseCorruptPreset,
         [](KvUserInteractionMock& m) { return fromBool(m.showDialogCorruptPreset("p")); }},
        {"overwrite preset", &KvUserInteractionMock::setUserResponseOverwritePreset,
         [](KvUserInteractionMock& m) { return fromBool(m.showDialogOverwritePreset()); }},
        {"delete preset", &KvUserInteractionMock::setUserResponseDeletePreset,
         [](KvUserInteractionMock& m) { return fromBool(m.showDialogDeletePreset("p")); }},
        {"groove must update", &KvUserInteractionMock::setUserResponseGrooveMustUpdate,
         [](KvUserInteractionMock& m) { return fromBool(m.showDialogGrooveMustUpdate(nullptr)); }},
        {"groove should update", &KvUserInteractionMock::setUserResponseGrooveShouldUpdate,
         [](KvUserInteractionMock& m) { return fromBool(m.showDialogGrooveShouldUpdate(nullptr)); }},
        {"crash at crash", &KvUserInteractionMock::setUserResponseCrashAtCrash,
         [](KvUserInteractionMock& m) { return fromBool(m.showDialogCrashAtCrash()); }},
        {"crash at start", &KvUserInteractionMock::setUserResponseCrashAtStart,
         [](KvUserInteractionMock& m) { return fromBool(m.showDialogCrashAtStart()); }},
        {"replace files", &KvUserInteractionMock::setUserResponseReplaceFiles,
         [](KvUserInteractionMock& m) { return fromBool(m.showDialogReplaceFiles({"a.grv"})); }},
    };
    return table;
}
} // namespace

TEST(KvUserInteractionMock, EachQuestionAnswersFromItsOwnAnswer)
{
    // Each pass scripts one question on a new mock, so no answer carries over from the pass
    // before. With scripted at 2, only "use markers" may answer Yes and the other rows must still
    // say No. A setter that stored into another question's answer would fail twice: its own row
    // stays No and the other row turns to Yes.
    for (std::size_t scripted = 0; scripted < questions().size(); ++scripted)
    {
        KvUserInteractionMock mock;
        for (const auto& question : questions())
            EXPECT_EQ(question.ask(mock), KvUserResponse::No) << question.name << " starts with No";
        questions()[scripted].set(mock, KvUserResponse::Yes);
        for (std::size_t i = 0; i < questions().size(); ++i)
            EXPECT_EQ(questions()[i].ask(mock), i == scripted ? KvUserResponse::Yes : KvUserResponse::No)
                << questions()[i].name << " after scripting " << questions()[scripted].name;
    }
    KvUserInteractionMock mock;
    // Cancel is a value the table never uses. It must come back unchanged from the dialog and the
    // getter, and must not spill over into the apply-settings answer.
    mock.setUserResponse(KvUserResponse::Cancel);
    EXPECT_EQ(mock.showDialogSaveChanges(nullptr), KvUserResponse::Cancel);
    EXPECT_EQ(mock.getUserResponse(), KvUserResponse::Cancel);
    EXPECT_EQ(mock.showDialogApplySettings(), KvUserResponse::No);

    // With no file scripted, the dialog gives an empty juce::File. Scripting the save file must
    // leave the open dialog's answer empty, which the second check on it proves.
    EXPECT_EQ(mock.showDialogOpenProject(), juce::File());
    const juce::File file("/tmp/kv/a.groove");
    mock.setSaveProjectFile(file);
    EXPECT_EQ(mock.showDialogSaveProject(), file);
    EXPECT_EQ(mock.showDialogOpenProject(), juce::File());
}

TEST(KvUserInteractionMock, HandedOutOnlyWhileATestRuns)
{
    // Declared before the manager, so it is destroyed after it and messaging still exists while
    // the manager is being withdrawn.
    KV::Test::KvMessagingTestEnvironment messaging;
    KV::Test::KvPublishedTestManager manager;
    const auto application = std::make_shared<KvUserInteractionMock>();
    // With no application interaction set, the lookup yields null outside a run, so a non-null
    // result further down can only be the manager's mock.
    KvIUserInteraction::setApplicationUserInteraction(nullptr);
    EXPECT_EQ(KvIUserInteraction::getUserInteraction(), nullptr);
    manager->setTestRunning(true);
    // The shared and the raw accessor must lead to the same object, since tests script the mock
    // through one and the application asks through the other.
    EXPECT_EQ(KvIUserInteraction::getUserInteraction(), manager->getUserInteractionMockPtr());
    EXPECT_EQ(KvIUserInteraction::getUserInteraction().get(), manager->getUserInteractionMock());
    EXPECT_EQ(KvIUserInteraction::getUserInteraction()->showDialogSaveChanges(nullptr), KvUserResponse::No);
    // Ending the run must bring back the application's interaction, here null, and not leave the
    // mock in place.
    manager->setTestRunning(false);
    EXPECT_EQ(KvIUserInteraction::getUserInteraction(), nullptr);

    // The flags start as a plain application needs them and change alone.
    EXPECT_TRUE(manager->isShowProgressBar());
    EXPECT_FALSE(manager->isShowUserInteraction());
    EXPECT_FALSE(manager->isErrorHandlingTestRunning());
    // Changes one flag and then reads others to show that they are stored separately: the progress
    // bar stays on and the test run stays off.
    manager->setErrorHandlingTestRunning(true);
    EXPECT_TRUE(manager->isErrorHandlingTestRunning());
    EXPECT_TRUE(manager->isShowProgressBar());
    EXPECT_FALSE(manager->isTestRunning());
}

TEST(KvUserInteractionMock, TrappedErrorIsKeptOnceAndOnlyWithTheTrapSet)
{
    KV::Test::KvMessagingTestEnvironment messaging;
    KV::Test::KvPublishedTestManager manager;
    auto& mock = *manager->getUserInteractionMock();
    std::shared_ptr<KV::ErrorHandling::KvErrorData_Base> error;
    EXPECT_FALSE(mock.takeTrappedError(error));

    // The error passed is null, yet taking it succeeds. The return value tells whether something
    // was trapped; the pointer alone can't. The trap is already set on a new mock, as nothing here
    // switches it on.
    mock.showDialogError(nullptr, nullptr);
    EXPECT_TRUE(mock.takeTrappedError(error));
    EXPECT_FALSE(mock.takeTrappedError(error)) << "taken once";

    // The take above emptied the mock, so a true result here could come only from this second
    // error being trapped despite the switch.
    mock.setTrapOnErrorMessage(false);
    mock.showDialogError(nullptr, nullptr);
    EXPECT_FALSE(mock.takeTrappedError(error));
}
