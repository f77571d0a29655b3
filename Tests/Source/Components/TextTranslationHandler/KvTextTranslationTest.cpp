#include "Source/Components/TextTranslationHandler/KvTextTestFixture.h"

#include <optional>

#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Components/TextTranslationHandler/detail/KvTextTranslationHandler.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Support/KvFailedChecks.h"

namespace KV::Test
{
using namespace KV::Resources;

using KvTextTranslationTest = KvTextTestFixture;

TEST_F(KvTextTranslationTest, TranslateGivesTheEnglishTableText)
{
    struct Case
    {
        TextKey key;
        juce::String expected;
    };
    const std::vector<Case> cases = {
        {TextIdErrorGenericError, "Error"},
        {TextIdEnumKvIssueSortingRelevance, "Relevance"},
        // The key and the text both end with a blank.
        {TextIdErrorProjectReadingDefaultProjectFailed, "Error reading the default project file "},
        // A text with a variable comes back with the variable in it.
        {TextIdErrorFileNotFound, "File not found: ${filename}"},
        {TextIdDialogAlertDeletePresetMessage, "Are you sure you want to delete \"${Preset}\"?\nThis cannot be undone."},
        {TextIdEnumKvRecordLayoutTenInch, juce::CharPointer_UTF8("10\xe2\x80\xb3 / 25 cm")},
        // Wording fixed: deleting a preset file says deleting.
        {TextIdErrorPresetFileDeletePresetFailed, "Deleting the following preset failed:\n ${PresetName}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(translator().translate(c.key), c.expected) << c.key.toString();
    EXPECT_TRUE(m_failed_checks.empty());
}

TEST_F(KvTextTranslationTest, EmptyKeyTranslatesToNothingWithoutLogOrCheck)
{
    EXPECT_EQ(translator().translate(TextIdEmpty), juce::String());
    EXPECT_TRUE(m_failed_checks.empty());
    EXPECT_TRUE(m_log.lines().empty());
}

TEST_F(KvTextTranslationTest, MissingKeysGiveTheEmptyTextAndAreReported)
{
    const TextKey missing{"TextIdNoSuchKey"};
    const KvExpectedFailedChecks expected("Translation failed.");
    EXPECT_EQ(translator().translate(missing), juce::String());
    EXPECT_EQ(translator().translate(not_defined_text_id), juce::String());
    // translateAndReplace has no shortcut for the empty key.
    EXPECT_EQ(translator().translateAndReplace(TextIdEmpty, {}, false), juce::String());

    EXPECT_TRUE(m_log.contains("Translation failed for key TextIdNoSuchKey (KeyEmpty:0, ValueEmpty:1, "
                               "TranslationFailed:1, OldReplacementSign:0)"));
    EXPECT_TRUE(m_log.contains("Translation failed for key TextIdEmpty"));
    EXPECT_EQ(m_failed_checks, std::vector<std::string>(3, "!\"Translation failed.\""));
}

TEST_F(KvTextTranslationTest, TranslateAndReplaceFillsVariables)
{
    struct Case
    {
        const char* what;
        TextKey key;
        TextVariablesVector variables;
        bool strict;
        juce::String expected;
        const char* failed_check; // nullptr when the call must pass every check
        const char* log_text;
    };
    const std::vector<Case> cases = {
        {"one pair", TextIdErrorFileNotFound, {{"filename", "take 1.wav"}}, false, "File not found: take 1.wav",
         nullptr, nullptr},
        {"two variables", TextIdMainSideInfoLabelUsedInfoMultipleIssue, {{"Percent", "42"}, {"IssueCount", "7"}},
         true, "42% used\n7 issues", nullptr, nullptr},
        {"unused pair ignored", TextIdErrorFileNotFound, {{"other", "x"}, {"filename", "a"}}, false,
         "File not found: a", nullptr, nullptr},
        {"empty value removes the variable", TextIdErrorFileNotFound, {{"filename", ""}}, false, "File not found: ",
         nullptr, nullptr},
        {"first pair of a name wins", TextIdErrorFileNotFound, {{"filename", "a"}, {"filename", "b"}}, false,
         "File not found: a", nullptr, nullptr},
        // A value holding a variable is inserted as it is: never filled later, never blanked.
        {"value holding its own variable", TextIdErrorFileNotFound, {{"filename", "${x}.wav"}}, false,
         "File not found: ${x}.wav", nullptr, nullptr},
        {"value holding a later variable", TextIdErrorFileVersionMismatch,
         {{"filename", "${version_got}"}, {"version_expected", "200"}, {"version_got", "110"}}, false,
         "Version mismatch\nFile : ${version_got}\nVersion expected:200\nVersion got:110", nullptr, nullptr},
        {"variable left without pair", TextIdErrorFileNotFound, {}, false, "",
         "!\"Variable in translated string not replaced.\"",
         "Variable in translated string not replaced. Key:TextIdErrorFileNotFound, TranslatedValue:File not found: "
         "${filename}"},
        {"strict pair that fills nothing", TextIdErrorFileNotFound, {{"other", "x"}, {"filename", "a"}}, true, "",
         "!\"Replacement pair has no effect, key not found or value empty.\"",
         "Replacement pair has no effect, key not found or value empty. Key:TextIdErrorFileNotFound, VarKey:other, "
         "VarValue:x"},
        {"strict empty value", TextIdErrorFileNotFound, {{"filename", ""}}, true, "", "!\"Variable value empty.\"",
         "Variable value empty. Key:TextIdErrorFileNotFound, VarKey:filename"},
        {"strict without pairs", TextIdErrorFileNotFound, {}, true, "", "!\"No variables passed for replacing\"",
         "No variables passed for replacing for key TextIdErrorFileNotFound"},
        {"empty name", TextIdErrorFileNotFound, {{"", "a"}, {"filename", "a"}}, false, "",
         "!\"Variable key empty\"", "Variable key empty. Key:TextIdErrorFileNotFound"},
        {"empty name, strict", TextIdErrorFileNotFound, {{"", "a"}}, true, "", "!\"Variable key empty\"",
         "Variable key empty. Key:TextIdErrorFileNotFound"},
    };
    for (const auto& c : cases)
    {
        m_failed_checks.clear();
        m_log.clear();
        {
            std::optional<KvExpectedFailedChecks> expected;
            if (c.failed_check != nullptr)
                expected.emplace(c.failed_check);
            EXPECT_EQ(translator().translateAndReplace(c.key, c.variables, c.strict), c.expected) << c.what;
        }
        if (c.failed_check == nullptr)
        {
            EXPECT_TRUE(m_failed_checks.empty()) << c.what;
        }
        else
        {
            EXPECT_EQ(m_failed_checks, std::vector<std::string>{c.failed_check}) << c.what;
            EXPECT_TRUE(m_log.contains(c.log_text)) << c.what;
        }
    }
}

TEST_F(KvTextTranslationTest, ReplaceFillsEveryPlaceOfAVariable)
{
    juce::String text = "${a} and ${a}, ${b}";
    KvTextTranslationHandler::replaceVariables(TextKey{"Any"}, text, {{"a", "1"}, {"b", "${a}"}}, false);
    EXPECT_EQ(text, "1 and 1, ${a}");

    juce::String unclosed = "${a} and ${b";
    const KvExpectedFailedChecks expected("Variable in translated string not replaced.");
    KvTextTranslationHandler::replaceVariables(TextKey{"Any"}, unclosed, {{"a", "1"}}, false);
    EXPECT_EQ(unclosed, juce::String());
}

TEST_F(KvTextTranslationTest, FreeFunctionsUseTheRegisteredService)
{
    EXPECT_EQ(translate(TextIdDialogButtonsOk), "Ok");
    EXPECT_EQ(translateAndReplace(TextIdDialogEffectsSide, {"Label", "B"}), "Side B");
    EXPECT_EQ(translateAndReplace(TextIdMainStatusSectionFree, {"Size", "${Size}"}), "${Size} free");

    m_component.destroy();
    EXPECT_THROW(translate(TextIdDialogButtonsOk), Orlisk::Lib::Exception::OrliskException);
    EXPECT_THROW(translateAndReplace(TextIdDialogEffectsSide, {"Label", "B"}),
                 Orlisk::Lib::Exception::OrliskException);
    // The tables stay installed; a new component only registers a new service.
    m_component.create();
    EXPECT_EQ(translate(TextIdDialogButtonsOk), "Ok");
}

TEST_F(KvTextTranslationTest, RegisteringTwiceFails)
{
    Lifecycle::KvComponent_TextTranslationHandler second;
    try
    {
        second.create();
        FAIL() << "a second service was registered";
    }
    catch (const Orlisk::Lib::Exception::OrliskException& e)
    {
        EXPECT_EQ(e.getDescriptionRef(), "Interface already registered.");
    }
    EXPECT_EQ(translate(TextIdDialogButtonsOk), "Ok");
}
} // namespace KV::Test
