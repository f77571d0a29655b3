#pragma once

#include <JuceHeader.h>

#include <array>

#include "Components/ProjectData/Issues/KvAnalysisParameter.h"
#include "Components/ProjectData/Issues/KvIssue.h"
#include "Components/ProjectData/Issues/KvIssueFilter.h"
#include "Components/ProjectData/Issues/KvIssueLevel.h"
#include "Components/ProjectData/Issues/KvIssueSorting.h"

namespace KV::Data
{
class KvAnalysisSettings;
class KvExportIssueSettings;
class KvSide;
} // namespace KV::Data

namespace KV::FileHandling
{
// What the two issue reports (HTML page and CSV file) say alike: which issues
// are written, their texts and the number texts of values and thresholds.
// `separator` is what stands between a number and its unit.
class KvIssueReportTexts
{
public:
    // The sections of a side, in report order.
    static constexpr std::array<KV::Data::KvAnalysisParameter, 4> section_order{
        KV::Data::KvAnalysisParameter::Velocity, KV::Data::KvAnalysisParameter::Width,
        KV::Data::KvAnalysisParameter::Depth, KV::Data::KvAnalysisParameter::Land};

    static bool isSelected(const KV::Data::KvExportIssueSettings& settings, KV::Data::KvAnalysisParameter parameter);
    // Only warnings and errors are ever written, each when the filter lets it pass.
    static bool isLevelWritten(KV::Data::KvIssueLevel level, KV::Data::KvIssueFilter filter);
    // Whether the issue gets a row: its parameter is selected and its level passes.
    static bool isWritten(const KV::Data::KvExportIssueSettings& settings, const KV::Data::KvIssue& issue);

    // The issues of the side that get a row, quantity by quantity (velocity,
    // width, depth, land), each sorted as the settings ask.
    static KV::Data::KvIssueVector writtenIssues(const KV::Data::KvSide& side,
                                                 const KV::Data::KvExportIssueSettings& settings);

    static juce::String filterText(KV::Data::KvIssueFilter filter);
    static juce::String sortingText(KV::Data::KvIssueSorting sorting);
    static juce::String sectionTitle(KV::Data::KvAnalysisParameter parameter);
    static juce::String levelText(KV::Data::KvIssueLevel level);
    // The issue's description with its value filled in (the two error texts
    // without a value stay as they are).
    static juce::String description(const KV::Data::KvIssue& issue, bool metric, const juce::String& separator);
    // The advice for the parameter; the issue's own fix is not used.
    static juce::String remedy(KV::Data::KvAnalysisParameter parameter);

    // The warning threshold of the parameter, in mm (width, depth, land) or cm/s.
    static double threshold(const KV::Data::KvAnalysisSettings& settings, KV::Data::KvAnalysisParameter parameter);
    // µm or mil as a whole number / with 2 decimals; cm/s as a whole number.
    static juce::String thresholdText(KV::Data::KvAnalysisParameter parameter, double value, bool metric,
                                      const juce::String& separator);
    // µm or mil / cm/s, each with 1 decimal.
    static juce::String valueText(KV::Data::KvAnalysisParameter parameter, double value, bool metric,
                                  const juce::String& separator);
    // The micrometre unit text.
    static juce::String micrometre();
};
} // namespace KV::FileHandling
