/*
 * Builds an HTML cut sheet from the project data: a header, then optionally the lathe and layout
 * settings, then optionally one track table per side. Each section fetches its own data access
 * through KvReportDataAccess::build and returns a finished string, and write joins these in page
 * order. Settings are rendered as list rows that all end in settingRow, with lengthRow converting
 * the stored millimetres into the chosen unit system. Which groove and pitch settings appear
 * depends on the selected pitch computer. The writer holds just its two options, so the methods
 * are const and share no intermediate state.
 */
#include "Components/FileHandlers/Reports/KvCutSheetWriter.h"

#include "Components/FileHandlers/Reports/KvIssueReportTexts.h"
#include "Components/FileHandlers/Reports/KvReportDataAccess.h"
#include "Components/FileHandlers/Reports/KvReportFileWriter.h"
#include "Components/FileHandlers/Reports/KvReportNumberFormat.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"

#include <cstdint>

namespace KV::FileHandling
{
using KV::ProjectHandling::KvProjectDataAccess;
using KV::Resources::translate;
using KV::Resources::translateEnum;
using Format = KvReportNumberFormat;

namespace
{
// The caption of a row: the display text of the value's own item id.
template <class Item>
juce::String caption(const Item& item)
{
    // Takes the text from the item's id and not from its value, so a row's label follows the
    // setting without a text id of its own at the call.
    return translateEnum(item.getItemId());
}
} // namespace

// The unit choice affects lengths only; levels, times and the peak velocity keep the same unit in
// both systems.
KvCutSheetWriter::KvCutSheetWriter(bool useMetricUnits, bool includeTrackList)
    : m_use_metric_units(useMetricUnits), m_include_track_list(includeTrackList)
{
}

// The track list is decided by the constructor but the settings by this call, and the last
// argument is ignored. A section that is left out contributes an empty string, so the surrounding
// page stays complete.
void KvCutSheetWriter::write(const juce::File& file, bool includeSettings, bool) const
{
    KvReportFileWriter::write(file,
                              [&]
                              {
                                  return begin_html() + generateProjectHeader() +
                                         (includeSettings ? generateParametersDescription() : juce::String()) +
                                         (m_include_track_list ? generateTracksList() : juce::String()) + end_html();
                              });
}

juce::String KvCutSheetWriter::generateProjectHeader() const
{
    return KvReportDataAccess::build(
        [this](const KvProjectDataAccess& access)
        { return projectTitleBlock(access) + projectInformationList(access, LongComment::AfterList); });
}

juce::String KvCutSheetWriter::generateParametersDescription() const
{
    return KvReportDataAccess::build([this](const KvProjectDataAccess& access) { return parametersDescription(access); });
}

juce::String KvCutSheetWriter::generateTracksList() const
{
    return KvReportDataAccess::build([this](const KvProjectDataAccess& access) { return tracksList(access); });
}

// Collects the settings as titled groups of rows and closes them with a rule. Rows that only
// matter for a custom choice, or for one pitch computer, are left out when they don't apply, so
// the sheet shows no values that have no effect under the current selection.
juce::String KvCutSheetWriter::parametersDescription(const KvProjectDataAccess& access) const
{
    using namespace KV::Resources;
    using KV::Data::KvPitchComputer;
    const auto& layout = access.getProjectSettingsConst().m_layout_settings;
    const auto& lathe = layout.m_lathe_settings;
    const auto& pitch_control = layout.m_pitch_control_settings;
    const auto& record = layout.m_record_settings;
    const auto& groove = layout.m_groove_settings;

    // These helpers take the item itself, so caption and value come from the same setting and
    // cannot be mismatched. They are generic lambdas because each item has its own type.
    const auto enum_row = [this](const auto& item) { return settingRow(caption(item), {}, translateEnum(item.get())); };
    const auto length_row = [this](const auto& item, LengthKind kind)
    { return lengthRow(caption(item), kind, item.get().value()); };
    const auto switch_row = [this](const auto& item) { return switchRow(caption(item), item.get()); };
    const auto level_row = [this](const juce::String& row_caption, const auto& item, const char* unit)
    { return settingRow(row_caption, unit, Format::signedLevel(item.get().value())); };
    // The same mark is attached to both calibration captions and refers to the footnote placed
    // after that group; the number there has to match this one.
    const juce::String footnote_mark = small(superscript("1)"));

    juce::String text;
    text << group(translate(TextIdMainIssueWriterLathe),
                  enum_row(lathe.m_lathe_model) + enum_row(lathe.m_pitch_computer));

    juce::String calibration = level_row(caption(lathe.m_input_sensitivity) + footnote_mark, lathe.m_input_sensitivity, "dBFS") +
                               settingRow(caption(lathe.m_velocity_calibration) + footnote_mark, {},
                                          translateEnum(lathe.m_velocity_calibration.get()));
    // The peak velocity is listed only for a custom calibration, as a nested list beneath the
    // calibration row; otherwise the named calibration says it all.
    if (lathe.m_velocity_calibration.get() == KV::Data::KvVelocityCalibration::Custom)
        calibration << begin_list()
                    << settingRow(caption(lathe.m_peak_velocity), "cm/s", Format::fixed(lathe.m_peak_velocity.get().value(), 2))
                    << end_list();
    text << group(translate(TextIdDialogLayoutSettingsCalibrationGroup), calibration)
         << span_footnote(superscript("1) ") + translate(TextIdMainIssueWriterFootnote));

    juce::String record_rows = enum_row(record.m_record_layout);
    // The four diameters are spelled out only for a custom layout, again nested, in order from the
    // start of the lead-in to the lock-out.
    if (record.m_record_layout.get() == KV::Data::KvRecordLayout::Custom)
        record_rows << begin_list() << length_row(record.m_lead_in_start_diameter, LengthKind::Diameter)
                    << length_row(record.m_lead_in_end_diameter, LengthKind::Diameter)
                    << length_row(record.m_audio_end_diameter, LengthKind::Diameter)
                    << length_row(record.m_lock_out_diameter, LengthKind::Diameter) << end_list();
    record_rows << enum_row(record.m_playback_speed);
    text << group(translate(TextIdMainIssueWriterRecord), record_rows);

    // Formatted once with one decimal, since both pitch computers print it, though under different
    // captions.
    const juce::String marker_time = Format::fixed(groove.m_marker_time.get().value(), 1);
    // The two pitch computers have separate blocks because they use different settings and group
    // them differently. With a computer that is neither of the two, the sheet goes from the record
    // group straight to the closing rule.
    if (lathe.m_pitch_computer.get() == KvPitchComputer::VMS80)
    {
        text << group(translate(TextIdMainIssueWriterGroove),
                      length_row(groove.m_basic_width, LengthKind::Width) +
                          length_row(groove.m_second_width, LengthKind::Width) +
                          length_row(pitch_control.m_min_land, LengthKind::Width));
        text << group(translate(TextIdDialogLayoutSettingsMarkerGroup),
                      settingRow(caption(groove.m_marker_time), "s", marker_time) +
                          length_row(groove.m_marker_pitch, LengthKind::Pitch) +
                          switch_row(groove.m_marker_second_width));
        juce::String automation = switch_row(pitch_control.m_automation_enabled);
        // With automation off the group holds just the switch row; the depth reduction and both
        // offsets are added only when it is on.
        if (pitch_control.m_automation_enabled.get())
            automation << length_row(pitch_control.m_min_depth_reduction, LengthKind::Width)
                       << level_row(caption(pitch_control.m_vertical_offset), pitch_control.m_vertical_offset, "dB")
                       << level_row(caption(pitch_control.m_lateral_offset), pitch_control.m_lateral_offset, "dB");
        text << group(translate(TextIdMainIssueWriterPitchAndDepthControl), automation);
        text << group(translate(TextIdDialogLayoutSettingsLeadInGroup),
                      switch_row(groove.m_safety_groove) + switch_row(groove.m_lead_in_second_width));
        text << group(translate(TextIdDialogLayoutSettingsLeadOutGroup),
                      length_row(groove.m_lead_out_pitch, LengthKind::Pitch) +
                          switch_row(groove.m_lead_out_second_width));
    }
    if (lathe.m_pitch_computer.get() == KvPitchComputer::Pitch18)
    {
        // Here marker width and safety groove sit in the groove group, whereas the other block
        // spreads them over marker and lead-in groups. The marker time uses a fixed text id in
        // place of the item's own caption.
        text << group(translate(TextIdMainIssueWriterGroove),
                      length_row(groove.m_basic_width, LengthKind::Width) +
                          length_row(pitch_control.m_min_land, LengthKind::Width) +
                          settingRow(translate(TextIdDialogLayoutSettingsMarkerTime), "s", marker_time) +
                          switch_row(groove.m_marker_second_width) + switch_row(groove.m_safety_groove));
        // Marker and lead-in pitch call lengthRow directly because their captions are given by
        // text id, which length_row does not allow; unit conversion is the same.
        text << group(translate(TextIdDialogLayoutSettingsAdvancedGroup),
                      lengthRow(translate(TextIdDialogLayoutSettingsMarkerPitch), LengthKind::Pitch,
                                groove.m_marker_pitch.get().value()) +
                          lengthRow(translate(TextIdDialogLayoutSettingsLeadInPitch), LengthKind::Pitch,
                                    groove.m_lead_in_pitch.get().value()) +
                          settingRow(caption(groove.m_lead_in_revolutions), "revs",
                                     Format::general(groove.m_lead_in_revolutions.get().value())) +
                          length_row(groove.m_minimum_width, LengthKind::Width));
        text << group(translate(TextIdMainIssueWriterPitchAndDepthControl),
                      enum_row(pitch_control.m_pitch_control_algorithm) + enum_row(pitch_control.m_pitch_control_mode) +
                          length_row(pitch_control.m_min_depth_reduction, LengthKind::Width));
    }
    return text + horizontal_rule();
}

juce::String KvCutSheetWriter::tracksList(const KvProjectDataAccess& access) const
{
    using namespace KV::Resources;
    const auto& project = access.getProjectDataConst();
    // Without sides nothing is returned, not even the heading, so no page is opened that the loop
    // below would not close.
    if (project.getNumSides() == 0)
        return {};

    // Opens the page of the first side, which it shares with the heading. Later sides open their
    // own page in the loop, and each side closes one, so two sides give two openings and two
    // closings.
    juce::String text = begin_page() + h2(translate(TextIdMainIssueWriterTracks));
    for (int side_index = 0; side_index < project.getNumSides(); ++side_index)
    {
        const auto& side = project.getSideRefConst(side_index);
        if (side_index > 0)
            text << begin_page();
        text << h3(escape(side.getLabel())) << beginTracksTable() << tracksHeaderRow();

        // Position and numbering restart for each side. The position is a 64-bit count because it
        // sums the samples of all tracks on the side.
        std::int64_t start = 0;
        int number = 0;
        for (const auto& track : side.getTracksRefConst())
        {
            // A track starts where the previous one ended. Tracks of 1000 and 500 samples give
            // start, end and duration of 0, 1000, 1000 and then 1000, 1500, 500. Adding the
            // duration between the two output statements is what separates the start cell from the
            // end cell. The title is escaped because it is free text placed into HTML.
            const int duration = track.getSampleCount();
            text << beginTableRow() << indexCell(juce::String(++number)) << titleCell(escape(track.getTrackTitle()))
                 << timestampCell(Format::sampleTime(start));
            start += duration;
            text << timestampCell(Format::sampleTime(start)) << timestampCell(Format::sampleTime(duration)) << endTableRow();
        }
        // The total comes from the sample count in the side's metadata, not from the sum built up
        // in start.
        text << totalRow(Format::sampleTime(side.getMetadataRefConst().m_audio_sample_count.get())) << endTracksTable()
             << span_footnote(translate(TextIdMainIssueWriterTimeBase)) << end_page();
    }
    return text;
}

// Every settings row passes through here, which keeps their markup alike. The unit comes before
// the value in the markup, and an empty unit produces no unit element at all.
juce::String KvCutSheetWriter::settingRow(const juce::String& row_caption, const juce::String& unit,
                                          const juce::String& value) const
{
    return list_item(span_key(row_caption) + (unit.isEmpty() ? juce::String() : span_unit(unit)) + span_value(value));
}

// Expects millimetres whatever the output unit is. The kind selects both unit and precision, so a
// new kind needs a case of its own here; a value outside the listed ones yields an empty row.
juce::String KvCutSheetWriter::lengthRow(const juce::String& row_caption, LengthKind kind, double millimetres) const
{
    // The factor 5/127 is 1/25.4 written with whole numbers: 304.8 mm gives 12 inches.
    const double inches = millimetres * 5.0 / 127.0;
    switch (kind)
    {
    case LengthKind::Diameter:
        return m_use_metric_units ? settingRow(row_caption, "mm", Format::fixed(millimetres, 1))
                                  : settingRow(row_caption, "in", Format::fixed(inches, 3));
    // Widths are small, so they are shown in thousandths: 0.0508 mm becomes 50.8 micrometres, or
    // 2.00 mil in the other system.
    case LengthKind::Width:
        return m_use_metric_units
                   ? settingRow(row_caption,
                                KvIssueReportTexts::micrometre(),
                                Format::general(millimetres * 1000.0))
                   : settingRow(row_caption, "mil", Format::fixed(millimetres * 5000.0 / 127.0, 2));
    // The imperial form is a reciprocal, lines per inch: 0.254 mm is 0.01 inch and gives 100.0, so
    // a wider pitch shows a smaller number. It has a finite value only for a pitch other than
    // zero.
    case LengthKind::Pitch:
        return m_use_metric_units ? settingRow(row_caption, "mm", Format::fixed(millimetres, 1))
                                  : settingRow(row_caption, "lpi", Format::fixed(1.0 / inches, 1));
    }
    return {};
}

juce::String KvCutSheetWriter::switchRow(const juce::String& row_caption, bool on) const
{
    // The words are fixed and not translated, unlike the captions beside them.
    return settingRow(row_caption, {}, on ? "YES" : "NO");
}

juce::String KvCutSheetWriter::group(const juce::String& title, const juce::String& rows) const
{
    return h3(title) + begin_list() + rows + end_list();
}

juce::String KvCutSheetWriter::beginTracksTable() const { return "<table class='tracks'>\n"; }

// Sets the column order of number, title, start, end and duration; the cells written in tracksList
// must follow it.
juce::String KvCutSheetWriter::tracksHeaderRow() const
{
    using namespace KV::Resources;
    return "<tr>\n<th class='index'>#</th>\n<th class='title'>" + translate(TextIdMainIssueWriterTitle) +
           "</th>\n<th class='timestamp'>" + translate(TextIdMainIssueWriterStart) + "</th>\n<th class='timestamp'>" +
           translate(TextIdMainIssueWriterEnd) + "</th>\n<th class='timestamp'>" +
           translate(TextIdMainIssueWriterDuration) + "</th>\n</tr>\n";
}

juce::String KvCutSheetWriter::beginTableRow() const { return "<tr>\n"; }

juce::String KvCutSheetWriter::titleCell(const juce::String& text) const
{
    return "<td class='title'>" + text + "</td>\n";
}

// Three empty cells push the label under the end column and the sum under the duration column, so
// the row has the same five cells as a track row. Adding a column means changing this row as well.
juce::String KvCutSheetWriter::totalRow(const juce::String& text) const
{
    return "<tr>\n<td></td>\n<td></td>\n<td></td>\n<td class='summary'>Total</td><td class='timestamp'>" + text +
           "</td>\n</tr>\n";
}

juce::String KvCutSheetWriter::endTracksTable() const { return "</table>\n"; }
} // namespace KV::FileHandling
