/*
 * Decides which issues get a row in the issue reports and turns filters, issues and thresholds
 * into the translated words and numbers printed there. The functions are static and keep no state;
 * the settings and the side come in by reference and are read at the call. writtenIssues() passes
 * a side's issues through isWritten(), which joins the choice of quantities with the level filter.
 * description() fetches its number from valueText(), while a section's limit goes from threshold()
 * to thresholdText(). Lengths stay in millimetres until these two text functions convert them.
 */
#include "Components/FileHandlers/Reports/KvIssueReportTexts.h"

#include "Components/FileHandlers/Reports/KvReportNumberFormat.h"
#include "Components/ProjectData/ApplicationSettings/KvExportIssueSettings.h"
#include "Components/ProjectData/ProjectSettings/KvAnalysisSettings.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvStringConverter.h"
#include "Infrastructure/Common/KvTextIds.h"

namespace KV::FileHandling
{
using namespace KV::Resources;
using KV::Data::KvAnalysisParameter;
using KV::Data::KvIssueFilter;
using KV::Data::KvIssueLevel;
using Format = KvReportNumberFormat;

namespace
{
// One mil is a thousandth of an inch, so dividing millimetres by this gives mil: 0.0508 mm /
// 0.0254 = 2 mil.
constexpr double millimetres_per_mil = 0.0254;
} // namespace

bool KvIssueReportTexts::isSelected(const KV::Data::KvExportIssueSettings& settings, KvAnalysisParameter parameter)
{
    switch (parameter)
    {
    case KvAnalysisParameter::Width: return settings.m_export_issue_width.get();
    case KvAnalysisParameter::Depth: return settings.m_export_issue_depth.get();
    case KvAnalysisParameter::Land: return settings.m_export_issue_land.get();
    case KvAnalysisParameter::Velocity: return settings.m_export_issue_velocity.get();
    }
    // Reached only by a value outside the four cases, which then counts as not selected.
    return false;
}

bool KvIssueReportTexts::isLevelWritten(KvIssueLevel level, KvIssueFilter filter)
{
    // A warning passes with WarningsAndErrors or WarningsOnly; with ErrorsOnly it gives false here
    // and the error test below is never reached.
    if (level == KvIssueLevel::Warning)
        return filter == KvIssueFilter::WarningsAndErrors || filter == KvIssueFilter::WarningsOnly;
    if (level == KvIssueLevel::Error)
        return filter == KvIssueFilter::WarningsAndErrors || filter == KvIssueFilter::ErrorsOnly;
    return false;
}

bool KvIssueReportTexts::isWritten(const KV::Data::KvExportIssueSettings& settings, const KV::Data::KvIssue& issue)
{
    // Both conditions must hold: a width error stays out when width is not selected, even if the
    // filter lets errors pass.
    return isSelected(settings, issue.m_parameter.get()) &&
           isLevelWritten(issue.m_level.get(), settings.m_issue_level_filter.get());
}

KV::Data::KvIssueVector KvIssueReportTexts::writtenIssues(const KV::Data::KvSide& side,
                                                          const KV::Data::KvExportIssueSettings& settings)
{
    KV::Data::KvIssueVector written;
    // getAllIssues() is given the sorting and the level filter but not the selected quantities, so
    // isWritten() has to drop the issues of unselected ones here. Appending in loop order keeps
    // the sorting. An issue is moved only after isWritten() has read it.
    for (auto& issue : side.getIssueContainerRefConst().getAllIssues(settings.m_issue_sorting.get(),
                                                                     settings.m_issue_level_filter.get()))
        if (isWritten(settings, issue))
            written.push_back(std::move(issue));
    return written;
}

juce::String KvIssueReportTexts::filterText(KvIssueFilter filter)
{
    switch (filter)
    {
    case KvIssueFilter::WarningsOnly: return translate(TextIdMainIssueWriterWarningsOnly);
    case KvIssueFilter::ErrorsOnly: return translate(TextIdMainIssueWriterErrorsOnly);
    // Takes WarningsAndErrors and also any value without a case of its own.
    default: return translate(TextIdMainIssueWriterWarningsAndErrors);
    }
}

juce::String KvIssueReportTexts::sortingText(KV::Data::KvIssueSorting sorting)
{
    // Any sorting other than Timestamp is worded as relevance.
    return translate(sorting == KV::Data::KvIssueSorting::Timestamp ? TextIdMainIssueWriterTimestamp
                                                                     : TextIdMainIssueWriterRelevance);
}

juce::String KvIssueReportTexts::sectionTitle(KvAnalysisParameter parameter)
{
    switch (parameter)
    {
    case KvAnalysisParameter::Velocity: return translate(TextIdMainIssueWriterStylusVelocity);
    case KvAnalysisParameter::Width: return translate(TextIdEnumKvAnalysisParameterWidth);
    case KvAnalysisParameter::Depth: return translate(TextIdEnumKvAnalysisParameterDepth);
    case KvAnalysisParameter::Land: return translate(TextIdEnumKvAnalysisParameterLand);
    }
    return {};
}

juce::String KvIssueReportTexts::levelText(KvIssueLevel level)
{
    // Whatever is not an error is worded as a warning. For issues that passed isWritten() this is
    // exact, since only these two levels get through.
    return translate(level == KvIssueLevel::Error ? TextIdEnumKvIssueLevelError : TextIdEnumKvIssueLevelWarning);
}

juce::String KvIssueReportTexts::description(const KV::Data::KvIssue& issue, bool metric, const juce::String& separator)
{
    const KvAnalysisParameter parameter = issue.m_parameter.get();
    const bool error = issue.m_level.get() == KvIssueLevel::Error;
    // Formatted before the switch because most branches need it; the width and land error texts
    // leave it unused.
    const juce::String value = valueText(parameter, issue.m_peak_value.get(), metric, separator);
    switch (parameter)
    {
    case KvAnalysisParameter::Velocity:
        return translateAndReplace(error ? TextIdIssueCauseNeedleVelocityErrorDescription
                                         : TextIdIssueCauseNeedleVelocityWarningDescription,
                                   {"PeakValue", value});
    // For width and land the text names the number MinValue, as a small value is the critical one
    // there. It is still filled from the same m_peak_value as the PeakValue texts of velocity and
    // depth.
    case KvAnalysisParameter::Width:
        return error ? translate(TextIdIssueCauseGrooveWidthErrorDescription)
                     : translateAndReplace(TextIdIssueCauseGrooveWidthWarningDescription, {"MinValue", value});
    case KvAnalysisParameter::Depth:
        return translateAndReplace(error ? TextIdIssueCauseGrooveDepthErrorDescription
                                         : TextIdIssueCauseGrooveDepthWarningDescription,
                                   {"PeakValue", value});
    case KvAnalysisParameter::Land:
        return error ? translate(TextIdIssueCauseLandWidthErrorDescription)
                     : translateAndReplace(TextIdIssueCauseLandWidthWarningDescription, {"MinValue", value});
    }
    return {};
}

juce::String KvIssueReportTexts::remedy(KvAnalysisParameter parameter)
{
    switch (parameter)
    {
    case KvAnalysisParameter::Velocity: return translate(TextIdIssueFixReduceTrebleDescription);
    case KvAnalysisParameter::Land: return translate(TextIdIssueFixIncreaseLandDescription);
    // Width and depth share the advice to reduce the stereo width.
    default: return translate(TextIdIssueFixReduceStereoWidthDescription);
    }
}

double KvIssueReportTexts::threshold(const KV::Data::KvAnalysisSettings& settings, KvAnalysisParameter parameter)
{
    switch (parameter)
    {
    // The number leaves in the unit it is stored in; thresholdText() expects exactly that, so
    // converting here would scale it twice.
    case KvAnalysisParameter::Velocity: return settings.m_stylus_velocity_warning_threshold.get().value();
    case KvAnalysisParameter::Width: return settings.m_groove_width_warning_threshold.get().value();
    case KvAnalysisParameter::Depth: return settings.m_groove_depth_warning_threshold.get().value();
    case KvAnalysisParameter::Land: return settings.m_land_width_warning_threshold.get().value();
    }
    return 0.0;
}

juce::String KvIssueReportTexts::thresholdText(KvAnalysisParameter parameter, double value, bool metric,
                                               const juce::String& separator)
{
    // Velocity has one unit only, so the metric flag has no influence on it.
    if (parameter == KvAnalysisParameter::Velocity)
        return Format::nearestWhole(value) + separator + "cm/s";
    // A threshold of 0.05 mm becomes 0.05 * 1000 = "50" in micrometres, or 0.05 / 0.0254 = 1.9685,
    // written "1.97", in mil.
    return metric ? Format::nearestWhole(value * 1000.0) + separator + micrometre()
                  : Format::fixed(value / millimetres_per_mil, 2) + separator + "mil";
}

juce::String KvIssueReportTexts::valueText(KvAnalysisParameter parameter, double value, bool metric,
                                           const juce::String& separator)
{
    if (parameter == KvAnalysisParameter::Velocity)
        return Format::fixed(value, 1) + separator + "cm/s";
    // A peak of 0.0423 mm reads "42.3" in micrometres and, from 1.665, "1.7" in mil. Beside its
    // threshold the peak is therefore finer in metric units and coarser in mil.
    return metric ? Format::fixed(value * 1000.0, 1) + separator + micrometre()
                  : Format::fixed(value / millimetres_per_mil, 1) + separator + "mil";
}

juce::String KvIssueReportTexts::micrometre()
{
    return KV::Util::KvStringConverter::getUTF8Character(KV::Util::UTF8Character::Micrometer);
}
} // namespace KV::FileHandling
