/*
 * Builds the HTML issue page as one string and hands it to the report file writer. write() passes
 * a callback that joins the page frame and three sections; the file writer runs it while read
 * access is held, so the sections find that access and reuse it. Called on their own, the generate
 * functions try for access themselves through KvReportDataAccess. issueList() goes side by side:
 * it first gathers finished table rows per quantity, then prints the sections in the shared report
 * order. The only state is the reference to the export settings.
 */
#include "Components/FileHandlers/Reports/KvIssueWriter.h"

#include "Components/FileHandlers/Reports/KvIssueReportTexts.h"
#include "Components/FileHandlers/Reports/KvReportDataAccess.h"
#include "Components/FileHandlers/Reports/KvReportFileWriter.h"
#include "Components/FileHandlers/Reports/KvReportNumberFormat.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/ApplicationSettings/KvExportIssueSettings.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvStringConverter.h"
#include "Infrastructure/Common/KvTextIds.h"

#include <cstdint>
#include <map>

namespace KV::FileHandling
{
using namespace KV::Resources;
using KV::Data::KvAnalysisParameter;
using KV::Data::KvIssueLevel;
using KV::ProjectHandling::KvProjectDataAccess;
using Texts = KvIssueReportTexts;

namespace
{
// Drawn by the style sheet, not by a glyph: a studio computer may have no
// emoji font.
constexpr const char* warning_circle_cell =
    "<td class ='issue'><span class='marker' style='background: #FFD700;'></span></td>";
constexpr const char* error_circle_cell =
    "<td class ='issue'><span class='marker' style='background: #E0201B;'></span></td>";
// Spans all five columns: number, circle, description, start and duration. A change to the columns
// must change this count too.
constexpr const char* closing_row = "<tr><td colspan='5'></td></tr>";

// Only width and land errors are marked red; the other errors read like warnings.
bool isRedCircle(KvAnalysisParameter parameter, KvIssueLevel level)
{
    // A velocity error, for example, gets the yellow circle although its description is the error
    // text.
    return level == KvIssueLevel::Error &&
           (parameter == KvAnalysisParameter::Width || parameter == KvAnalysisParameter::Land);
}
} // namespace

KvIssueWriter::KvIssueWriter(const KV::Data::KvExportIssueSettings& settings) : m_settings(settings) {}

void KvIssueWriter::write(const juce::File& file, bool) const
{
    KvReportFileWriter::write(file,
                              [this]
                              {
                                  // A section that is refused access comes back empty and would
                                  // simply be missing from the page. The read access held around
                                  // this callback prevents that.
                                  return begin_html() + generateProjectHeader() + generateParametersDescription() +
                                         generateIssueList() + end_html();
                              });
}

juce::String KvIssueWriter::generateProjectHeader() const
{
    return KvReportDataAccess::build([this](const KvProjectDataAccess& access) { return projectTitleBlock(access); });
}

juce::String KvIssueWriter::generateParametersDescription() const
{
    return KvReportDataAccess::build([this](const KvProjectDataAccess& access)
                                     { return projectInformationList(access, LongComment::InItem); });
}

juce::String KvIssueWriter::generateIssueList() const
{
    return KvReportDataAccess::build([this](const KvProjectDataAccess& access) { return issueList(access); });
}

juce::String KvIssueWriter::issueList(const KvProjectDataAccess& access) const
{
    // Read once, so every side and section of the list uses the same units.
    const bool metric = access.getApplicationSettingsConst().isDisplayUnitsMetric();
    const auto& project = access.getProjectDataConst();
    const auto& analysis = access.getProjectSettingsConst().m_analysis_settings;
    // Keeps a number and its unit on one line when the browser wraps the text.
    const juce::String narrow_space =
        KV::Util::KvStringConverter::getUTF8Character(KV::Util::UTF8Character::NarrowNoBreakSpace);

    juce::String text;
    if (project.getNumSides() > 0)
        text << begin_page() << h2(translate(TextIdMainIssueWriterIssues)) << translate(TextIdMainIssueWriterIssueLevel)
             << ": " << Texts::filterText(m_settings.m_issue_level_filter.get());
    text << line_break() << translate(TextIdMainIssueWriterIssueSorting) << ": "
         << Texts::sortingText(m_settings.m_issue_sorting.get());

    for (int side_index = 0; side_index < project.getNumSides(); ++side_index)
    {
        const auto& side = project.getSideRefConst(side_index);
        // Keyed by quantity, so one pass over the issues fills all the tables. Both maps are new
        // for each side, which restarts the numbering at 1 per side and quantity.
        std::map<KvAnalysisParameter, juce::String> rows;
        std::map<KvAnalysisParameter, int> counters;

        // The first side continues on the page that the issues heading began; each later side
        // begins its own. Every side ends its page at the bottom of the loop.
        if (side_index > 0)
            text << begin_page();
        // The label is escaped because it goes into the markup as text.
        text << h3(translate(TextIdMainIssueWriterSide) + " " + escape(side.getLabel()));

        for (const auto& issue : Texts::writtenIssues(side, m_settings))
        {
            const KvAnalysisParameter parameter = issue.m_parameter.get();
            const KvIssueLevel level = issue.m_level.get();
            const int start = issue.m_start_sample.get();
            // Widened to 64 bits before subtracting, so the difference cannot overflow an int.
            // Start 44100 and stop 88200 give 44100 samples; a stop before the start gives a
            // negative count, which sampleTime() shows as zero.
            const auto duration = static_cast<std::int64_t>(issue.m_stop_sample.get()) - start;
            // A counter starts at 0 on first access and is raised before use, so the first row is
            // number 1. Rows are appended in the order writtenIssues() returns them, which keeps
            // the chosen sorting inside each table.
            rows[parameter] << beginIssueRow() << indexCell(juce::String(++counters[parameter]))
                            << (isRedCircle(parameter, level) ? error_circle_cell : warning_circle_cell)
                            << issueCell(Texts::description(issue, metric, narrow_space) + "<br>" +
                                         Texts::remedy(parameter))
                            << timestampCell(KvReportNumberFormat::sampleTime(start))
                            << timestampCell(KvReportNumberFormat::sampleTime(duration)) << endTableRow();
        }

        // Walks the fixed report order instead of the map, whose order would follow the enum
        // values and would skip quantities without issues.
        for (const KvAnalysisParameter parameter : Texts::section_order)
        {
            const juce::String title = Texts::sectionTitle(parameter);
            const bool has_rows = counters[parameter] > 0;
            // The velocity threshold above a table keeps an ordinary blank.
            const juce::String separator =
                (has_rows && parameter == KvAnalysisParameter::Velocity) ? juce::String(" ") : narrow_space;
            const juce::String threshold_line =
                translate(TextIdMainIssueWriterThreshold) + ": " +
                Texts::thresholdText(parameter, Texts::threshold(analysis, parameter), metric, separator);
            // Three outcomes: a table, a note that there are no issues, or a note that the
            // quantity is not selected. Rows exist only for selected quantities, as
            // writtenIssues() dropped the others, so testing for rows first hides no case.
            if (has_rows)
                text << h4(title) << threshold_line << line_break() << line_break() << beginIssueTable()
                     << issueHeaderRow() << rows[parameter] << closing_row << endIssueTable();
            else if (Texts::isSelected(m_settings, parameter))
                text << h4(title + ": " + translate(TextIdMainIssueWriterNoIssues)) << threshold_line << line_break()
                     << line_break();
            else
                text << h4(title + (parameter == KvAnalysisParameter::Land ? " : " : ": ") +
                           translate(TextIdMainIssueWriterNotSelected));
        }
        text << span_footnote(translate(TextIdMainIssueWriterTimeBase)) << end_page();
    }
    return text;
}

juce::String KvIssueWriter::beginIssueTable() const { return "<table class='issue'>\n"; }

juce::String KvIssueWriter::issueHeaderRow() const
{
    // The description heading spans two columns because each row has the circle cell and the text
    // cell beneath it.
    return "<tr>\n<th class='index'>#</th>\n<th class='title' colspan='2'>Description</th>\n"
           "<th class='timestamp'>Start</th>\n<th class='timestamp'>Duration</th>\n</tr>\n";
}

juce::String KvIssueWriter::beginIssueRow() const { return "<tr class='issue'>\n"; }

juce::String KvIssueWriter::issueCell(const juce::String& text) const
{
    // The text is inserted as markup, which the line break between description and advice relies
    // on; plain text must be escaped before it comes here.
    return "<td class='issue'>" + text + "</td>\n";
}

juce::String KvIssueWriter::endIssueTable() const { return "</table>\n"; }
} // namespace KV::FileHandling
