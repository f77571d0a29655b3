/*
 * Tests how enumeration values become display text. A key is built from the type name without its
 * namespaces and the value's name, and the translation table is searched for it; a missing entry
 * yields the key itself. One test samples known texts, another walks through whole enumerations,
 * and the last covers the key format alone. The translation tests use a fixture that provides the
 * translator, the log and the list of failed checks.
 */
#include "Source/Components/TextTranslationHandler/KvTextTestFixture.h"

#include <set>

#include "Components/ProjectData/ApplicationSettings/KvDisplayUnits.h"
#include "Components/ProjectData/ApplicationSettings/KvExportAudioFormat.h"
#include "Components/ProjectData/ApplicationSettings/KvExportIssueFormat.h"
#include "Components/ProjectData/ApplicationSettings/KvGeneratorMode.h"
#include "Components/ProjectData/Effects/KvEffectId.h"
#include "Components/ProjectData/Issues/KvAnalysisParameter.h"
#include "Components/ProjectData/Issues/KvIssueFilter.h"
#include "Components/ProjectData/Issues/KvIssueLevel.h"
#include "Components/ProjectData/Issues/KvIssueSorting.h"
#include "Components/ProjectData/ProjectSettings/KvLatheModel.h"
#include "Components/ProjectData/ProjectSettings/KvPitchComputer.h"
#include "Components/ProjectData/ProjectSettings/KvPitchControlAlgorithm.h"
#include "Components/ProjectData/ProjectSettings/KvPitchControlMode.h"
#include "Components/ProjectData/ProjectSettings/KvPlaybackSpeed.h"
#include "Components/ProjectData/ProjectSettings/KvRecordLayout.h"
#include "Components/ProjectData/ProjectSettings/KvVelocityCalibration.h"
#include "Components/ProjectData/Tracks/KvMarkerType.h"
#include "Components/ProjectData/Typewrapper/ItemId.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvCommandIdentifier.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "UserInterface/Menu/KvMenuBar.h"

namespace KV::Test
{
using namespace KV::Resources;
using namespace KV::Data;
using KV::UI::KvCommandIdentifier;
using KvMenuBarItem = KV::UI::KvMenuBar::KvMenuBarItem;

using KvEnumTextsTest = KvTextTestFixture;

TEST_F(KvEnumTextsTest, DisplayTextsOfValues)
{
    EXPECT_EQ(translateEnum(KvIssueSorting::Relevance), "Relevance");
    // Compared with a lookup by text id instead of a literal, so both ways must arrive at the same
    // entry.
    EXPECT_EQ(translateEnum(KvLatheModel::VMS70), translator().translate(TextIdEnumKvLatheModelVMS70));
    EXPECT_EQ(translateEnum(ItemId::LatheModel), "Lathe Emulation");
    EXPECT_EQ(translateEnum(KvCommandIdentifier::ProjectNew), "New");
    EXPECT_EQ(translateEnum(KvMenuBarItem::Help), "Help");
    EXPECT_EQ(translateEnum(KvMarkerType::LeadOut), "Lead Out");
    EXPECT_EQ(translateEnum(KvAnalysisParameter::Velocity), "Stylus Velocity");

    // Values without an entry show their key text, never the empty text.
    EXPECT_EQ(translateEnum(KvPlaybackSpeed::Custom), "TextIdEnumKvPlaybackSpeedCustom");
    EXPECT_EQ(translateEnum(KvEffectId::Unknown), "TextIdEnumKvEffectIdUnknown");
    EXPECT_EQ(translateEnum(KvMenuBarItem::Apple), "TextIdEnumKvMenuBarItemApple");
    EXPECT_EQ(translateEnum(KvCommandIdentifier::ShowGrooveStatistics),
              "TextIdEnumKvCommandIdentifierShowGrooveStatistics");
    // The value 7 has no name, so the key ends after the type name.
    EXPECT_EQ(translateEnum(static_cast<KvIssueSorting>(7)), "TextIdEnumKvIssueSorting");
    // Falling back to the key is normal behaviour: it raises no failed check and writes no log
    // line.
    EXPECT_TRUE(m_failed_checks.empty());
    EXPECT_TRUE(m_log.lines().empty());
}

TEST_F(KvEnumTextsTest, EveryEnumeratorHasAnEntryUnlessListedOtherwise)
{
    // Each enumeration's values against the table: an entry for every value
    // except the listed ones. Catches misspelled enumerators and missing entries.
    const auto check = [](auto values, const std::set<std::string>& without_entry) {
        for (const auto value : values)
        {
            const auto name = std::string(KV::Enum::name(value));
            const auto key = makeEnumTextKey(KV::Enum::typeName<decltype(value)>(), name);
            // A missing entry is recognised by the returned key, so no direct access to the table
            // is needed.
            const bool has_entry = translateEnum(value) != key;
            // Works in both directions: an unlisted value without an entry fails, and so does a
            // listed value that has one. For KvEffectId::Unknown the translation equals the key
            // TextIdEnumKvEffectIdUnknown, so has_entry is false; the name is listed, so the
            // expected value is false too.
            EXPECT_EQ(has_entry, without_entry.count(name) == 0) << key;
        }
    };
    // A new enumerator needs either a text entry or a place in this list, or the test fails with
    // its key.
    check(KV::Enum::values<ItemId>(),
          {"NotSet", "UnitTestType", "ProjectId", "ProjectPresetTitle", "ProjectPresetId",
           "ProjectSettingsMatchPreset", "SideLabel", "AudioSampleCount", "UsedCapacity", "TrackTitle", "MasterFile",
           "StartSample", "StopSample", "SampleCount", "EffectId", "EffectEnabled", "EffectType", "IssueParameter",
           "IssueLevel", "IssueCause", "IssueFix", "IssuePeakSample", "IssuePeakValue", "IssueWeight",
           "DisplayUnitsExportIssues", "RecentProjects", "ScopeViewShowDetails", "ScopeViewShowLegend",
           "ScopeViewShowRuler", "ScopeViewRulerZoomFactor", "WindowSizeWidth", "WindowSizeHeight", "WindowPositionX",
           "WindowPositionY"});
    // END_PRODUCTION_MENU_ITEMS is listed because the loop visits it like any other enumerator,
    // although it has no text.
    check(KV::Enum::values<KvCommandIdentifier>(),
          {"ShowGrooveStatistics", "END_PRODUCTION_MENU_ITEMS", "TestStartTestDialog", "TestStopTest",
           "DebugSettingsDialog", "TestEffectDialog", "TestShowCrashLogDialog", "TestRaiseAssert",
           "TestThrowStdException", "TestRaiseDebugBreak", "TestRaiseExceptionMainThread",
           "TestRaiseExceptionPoolThread"});
    check(KV::Enum::values<KvMenuBarItem>(), {"Apple"});
    check(KV::Enum::values<KvEffectId>(), {"Unknown"});
    check(KV::Enum::values<KvPlaybackSpeed>(), {"Custom"});
    // An empty set demands an entry for each value of the type.
    check(KV::Enum::values<KvLatheModel>(), {});
    check(KV::Enum::values<KvPitchComputer>(), {});
    check(KV::Enum::values<KvVelocityCalibration>(), {});
    check(KV::Enum::values<KvRecordLayout>(), {});
    check(KV::Enum::values<KvPitchControlAlgorithm>(), {});
    check(KV::Enum::values<KvPitchControlMode>(), {});
    check(KV::Enum::values<KvIssueLevel>(), {});
    check(KV::Enum::values<KvAnalysisParameter>(), {});
    check(KV::Enum::values<KvMarkerType>(), {});
    check(KV::Enum::values<KvIssueSorting>(), {});
    check(KV::Enum::values<KvIssueFilter>(), {});
    check(KV::Enum::values<KvDisplayUnits>(), {});
    check(KV::Enum::values<KvExportAudioFormat>(), {});
    check(KV::Enum::values<KvExportIssueFormat>(), {});
    check(KV::Enum::values<KvGeneratorMode>(), {});
}

TEST_F(KvEnumTextsTest, EnumTextsNeedTheService)
{
    // Without the component a translation throws. It does not fall back to the key, as it does for
    // a missing entry.
    m_component.destroy();
    EXPECT_THROW(translateEnum(KvIssueSorting::Relevance), Orlisk::Lib::Exception::OrliskException);
    // Puts the component back, so the fixture ends the test with it in place as it began.
    m_component.create();
}

// Uses no fixture, since the key is built from the two strings alone and needs no translator.
TEST(KvEnumTextKeyTest, TypeNameLosesItsNamespaces)
{
    // Everything up to the last "::" is dropped: KV::Data::KvIssueLevel becomes KvIssueLevel,
    // which then stands between the prefix TextIdEnum and the value name Error.
    EXPECT_EQ(makeEnumTextKey("KV::Data::KvIssueLevel", "Error"), "TextIdEnumKvIssueLevelError");
    EXPECT_EQ(makeEnumTextKey("KvMarkerType", "LeadIn"), "TextIdEnumKvMarkerTypeLeadIn");
    // An empty value name is accepted and adds nothing, which gives the key expected above for a
    // value without an enumerator.
    EXPECT_EQ(makeEnumTextKey("KvIssueSorting", ""), "TextIdEnumKvIssueSorting");
}
} // namespace KV::Test
