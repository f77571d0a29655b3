/*
 * Writes the issues of a project as semicolon-separated text: a title line, the filled-in project
 * details, then a block for each side. Each of these sections fetches the project data for itself
 * and returns a string, and write() joins them. Within a side, the issues are first sorted into
 * rows by analysis parameter and then printed in a fixed section order, so that parameters without
 * issues get their line too. Project details pass through neutralise() before generateLine()
 * quotes them.
 */
#include "Components/FileHandlers/Reports/KvIssueCSVWriter.h"

#include "Components/FileHandlers/Reports/KvIssueReportTexts.h"
#include "Components/FileHandlers/Reports/KvReportDataAccess.h"
#include "Components/FileHandlers/Reports/KvReportFileWriter.h"
#include "Components/FileHandlers/Reports/KvReportNumberFormat.h"
#include "Utilities/KvUtf8Text.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/ApplicationSettings/KvExportIssueSettings.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"

#include <cstdint>
#include <map>
#include <string>

namespace KV::FileHandling
{
using namespace KV::Resources;
using KV::Data::KvAnalysisParameter;
using KV::ProjectHandling::KvProjectDataAccess;
using Texts = KvIssueReportTexts;

KvIssueCSVWriter::KvIssueCSVWriter(const KV::Data::KvExportIssueSettings& settings) : m_settings(settings) {}

void KvIssueCSVWriter::write(const juce::File& file, bool) const
{
    // The text is built inside the callback, so it is produced when the file writer asks for it.
    // The sections share no state; only their order in the sum fixes their order in the file.
    KvReportFileWriter::write(
        file, [this] { return generateProjectHeader() + generateParametersDescription() + generateIssueList(); });
}

juce::String KvIssueCSVWriter::generateProjectHeader() const
{
    return KvReportDataAccess::build(
        [this](const KvProjectDataAccess& access)
        {
            return generateLine(translate(TextIdDialogProjectInfoProject),
                                neutralise(access.getProjectDataConst().getMetadataRefConst().getTitle()));
        });
}

juce::String KvIssueCSVWriter::generateParametersDescription() const
{
    return KvReportDataAccess::build(
        [this](const KvProjectDataAccess& access)
        {
            const auto& metadata = access.getProjectDataConst().getMetadataRefConst();
            const std::pair<const KV::Data::KvProjectDataType<std::string>*, const TextKey*> rows[] = {
                {&metadata.m_project_number, &TextIdDialogProjectInfoNumber},
                {&metadata.m_project_artist, &TextIdDialogProjectInfoArtist},
                {&metadata.m_project_client, &TextIdDialogProjectInfoClient},
                {&metadata.m_project_comments, &TextIdDialogProjectInfoComments},
            };
            juce::String lines;
            for (const auto& [value, caption] : rows)
            {
                const juce::String text = KV::Util::KvUtf8Text::toText(value->get());
                // The caption is translated program text and goes in as it is, while the typed
                // value is neutralised first. Empty values produce no line at all.
                if (text.isNotEmpty())
                    lines << generateLine(translate(*caption), neutralise(text));
            }
            return lines;
        });
}

juce::String KvIssueCSVWriter::generateIssueList() const
{
    return KvReportDataAccess::build([this](const KvProjectDataAccess& access) { return issueList(access); });
}

juce::String KvIssueCSVWriter::issueList(const KvProjectDataAccess& access) const
{
    const bool metric = access.getApplicationSettingsConst().isDisplayUnitsMetric();
    const auto& project = access.getProjectDataConst();
    const auto& analysis = access.getProjectSettingsConst().m_analysis_settings;

    juce::String text;
    for (int side_index = 0; side_index < project.getNumSides(); ++side_index)
    {
        const auto& side = project.getSideRefConst(side_index);
        // Both maps are created anew for each side, so numbering restarts at 1 and no rows carry
        // over from the side before.
        std::map<KvAnalysisParameter, juce::String> rows;
        std::map<KvAnalysisParameter, int> counters;

        text << generateLine(translate(TextIdMainIssueWriterIssueLevel),
                             Texts::filterText(m_settings.m_issue_level_filter.get()))
             << generateLine(translate(TextIdMainIssueWriterIssueSorting),
                             Texts::sortingText(m_settings.m_issue_sorting.get()))
             << generateLine(translate(TextIdMainIssueWriterSide) + " " + side.getLabel(), {});

        for (const auto& issue : Texts::writtenIssues(side, m_settings))
        {
            const KvAnalysisParameter parameter = issue.m_parameter.get();
            const int start = issue.m_start_sample.get();
            // Widens the stop position before subtracting, so the difference is computed in 64
            // bits. With a start of -1500000000 and a stop of 1500000000 it is 3000000000, which a
            // 32-bit int could not hold.
            const auto duration = static_cast<std::int64_t>(issue.m_stop_sample.get()) - start;
            // The order here is the column order. The counter starts from the zero that the map
            // creates on first access, so issues of parameters A, B, A are numbered 1, 1, 2.
            const juce::String fields[] = {
                juce::String(++counters[parameter]),
                Texts::levelText(issue.m_level.get()),
                Texts::description(issue, metric, " "),
                Texts::remedy(parameter),
                KvReportNumberFormat::sampleTime(start),
                KvReportNumberFormat::sampleTime(duration),
            };
            for (const auto& value : fields)
                rows[parameter] << field(value) << ";";
            rows[parameter] << "\n";
        }

        // Prints in the order of section_order, not in the order the issues came. A parameter has
        // to be listed there for its collected rows to reach the text.
        for (const KvAnalysisParameter parameter : Texts::section_order)
        {
            const juce::String title = Texts::sectionTitle(parameter);
            const juce::String threshold_line =
                generateLine(translate(TextIdMainIssueWriterThreshold) + ": " +
                                 Texts::thresholdText(parameter, Texts::threshold(analysis, parameter), metric, " "),
                             {});
            // The count is tested first, so existing rows are printed without consulting the
            // selection. Without rows, a selected parameter reports that there are no issues and
            // still shows its threshold; an unselected one gets a single line.
            if (counters[parameter] > 0)
                text << generateLine(title, {}) << threshold_line << rows[parameter];
            else if (Texts::isSelected(m_settings, parameter))
                text << generateLine(title + " - " + translate(TextIdMainIssueWriterNoIssues), {}) << threshold_line;
            else
                text << generateLine(title + " - " + translate(TextIdMainIssueWriterNotSelected), {});
        }
    }
    return text;
}

// Ends each field with a semicolon, the last one included, as the issue rows do. Key "Side A" with
// an empty value gives "Side A;" and no empty second field.
juce::String KvIssueCSVWriter::generateLine(const juce::String& key, const juce::String& value) const
{
    return field(key) + ";" + (value.isEmpty() ? juce::String() : field(value) + ";") + "\n";
}

// Quotes only where a separator, quote or line break would otherwise split the field, and doubles
// the quotes inside: a;"b" becomes "a;""b""". A comma needs no quoting because the separator is
// the semicolon.
juce::String KvIssueCSVWriter::field(const juce::String& text)
{
    if (!text.containsAnyOf(";\"\r\n"))
        return text;
    return "\"" + text.replace("\"", "\"\"") + "\"";
}

// Spreadsheet programs may read a cell starting with one of these characters as a formula; the
// leading apostrophe makes it text, so "-6 dB" becomes "'-6 dB". It has to run before field(),
// whose opening quote would hide the first character from this test.
juce::String KvIssueCSVWriter::neutralise(const juce::String& text)
{
    // Indexing an empty juce::String at 0 yields the terminating zero, so empty text matches none
    // of the characters and comes back unchanged.
    const juce::juce_wchar first = text[0];
    if (first == '=' || first == '+' || first == '-' || first == '@')
        return "'" + text;
    return text;
}
} // namespace KV::FileHandling
