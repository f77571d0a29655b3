#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Infrastructure/Common/KvDevelopmentStageHandler.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvFailedChecks.h"

namespace
{
using KV::Util::DevelopmentStage;
using KV::Util::KvDevelopmentStageHandler;
using Form = KvDevelopmentStageHandler::StageTextForm;

constexpr const char* unknown_stage_check = "setEnumFromString() && \"Unknown stage set as string. Check config variable.\"";

// The stage text is process-wide: each case starts from the empty text,
// which names no stage.
void resetStage()
{
    const KV::Test::KvExpectedFailedChecks expected(unknown_stage_check);
    KvDevelopmentStageHandler().updateStageFromString("");
}

TEST(KvDevelopmentStageHandlerTest, StageTextsMapToStagesAndReleaseFlag)
{
    struct Case
    {
        std::string text;
        DevelopmentStage stage;
        bool release;
        int unknown_checks;
    };
    const Case cases[] = {
        {"Release", DevelopmentStage::Release, true, 0}, {"rc2", DevelopmentStage::RC2, true, 0},
        {"RC1", DevelopmentStage::RC1, true, 0},         {"RC4", DevelopmentStage::RC4, true, 0},
        {"Beta", DevelopmentStage::Beta, false, 0},      {"preALPHA", DevelopmentStage::PreAlpha, false, 0},
        {"Alpha", DevelopmentStage::Alpha, false, 0},    {"Rel", DevelopmentStage::Unknown, false, 1},
        {"Releases", DevelopmentStage::Unknown, false, 1},
    };
    for (const auto& c : cases)
    {
        resetStage();
        KV::Test::KvFailedCheckRecorder checks;
        KvDevelopmentStageHandler handler;
        {
            std::optional<KV::Test::KvExpectedFailedChecks> expected;
            if (c.unknown_checks > 0)
                expected.emplace(unknown_stage_check);
            handler.updateStageFromString(c.text);
        }
        EXPECT_EQ(handler.getStageText(Form::EnumName), KV::Enum::name(c.stage)) << c.text;
        EXPECT_EQ(KvDevelopmentStageHandler().isRelease(), c.release) << c.text << ": any handler sees the stage";
        EXPECT_EQ(checks.count(unknown_stage_check), c.unknown_checks) << c.text;
    }
}

TEST(KvDevelopmentStageHandlerTest, TextFormsOfTheStage)
{
    struct Case
    {
        std::string text;
        Form form;
        std::string expected;
        bool names_a_stage = true;
    };
    const Case cases[] = {
        {"Release", Form::AsSet, "Release"},       {"Release", Form::LowerCase, "release"},
        {"Release", Form::UpperCase, "RELEASE"},   {"rELEASE", Form::Capitalised, "Release"},
        {"preALPHA", Form::EnumName, "PreAlpha"},  {"preALPHA", Form::AsSet, "preALPHA"},
        {"Beta", static_cast<Form>(9), ""},        {"Rel", Form::EnumName, "Unknown", false},
    };
    for (const auto& c : cases)
    {
        resetStage();
        KvDevelopmentStageHandler handler;
        {
            std::optional<KV::Test::KvExpectedFailedChecks> expected;
            if (!c.names_a_stage)
                expected.emplace(unknown_stage_check);
            handler.updateStageFromString(c.text);
        }
        EXPECT_EQ(handler.getStageText(c.form), c.expected) << c.text << " form " << static_cast<int>(c.form);
    }
}

TEST(KvDevelopmentStageHandlerTest, SetStageTakesTheBuildsTextOnceAndReportsASecondCall)
{
    resetStage();
    KV::Test::KvFailedCheckRecorder checks;
    {
        const KV::Test::KvExpectedFailedChecks expected("m_stage_as_string.size() > 0");
        EXPECT_FALSE(KvDevelopmentStageHandler().isRelease());
    }
    EXPECT_EQ(checks.count("m_stage_as_string.size() > 0"), 1) << "asked before the stage was set";

    KvDevelopmentStageHandler handler;
    handler.setStage();
    EXPECT_EQ(handler.getStageText(Form::AsSet), KV::Util::g_development_stage_text);
    EXPECT_TRUE(handler.isRelease());
    EXPECT_EQ(checks.count("m_stage_as_string.size() == 0"), 0);
    {
        const KV::Test::KvExpectedFailedChecks expected("m_stage_as_string.size() == 0");
        handler.setStage();
    }
    EXPECT_EQ(checks.count("m_stage_as_string.size() == 0"), 1);
    EXPECT_EQ(handler.getStageText(Form::EnumName), "Release");
}
} // namespace
