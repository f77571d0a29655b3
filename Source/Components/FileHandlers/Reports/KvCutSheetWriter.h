#pragma once

#include <JuceHeader.h>

#include "Components/FileHandlers/Reports/KvHTMLGenerator.h"

namespace KV::ProjectHandling
{
class KvProjectDataAccess;
}

namespace KV::FileHandling
{
// The cut sheet of a lathe-master export: one HTML page with the project
// header, the layout settings the groove was laid out with (metric or
// imperial) and, on request, the track list of every side with start, end
// and duration.
//
//   KvCutSheetWriter(metric, include_track_list).write(folder.getChildFile("Cut Sheet.html"), true, true);
class KvCutSheetWriter : public KvHTMLGenerator
{
public:
    KvCutSheetWriter(bool useMetricUnits, bool includeTrackList);

    // Builds the page and writes it (see KvReportFileWriter for the errors
    // raised). The settings description is included when includeSettings is
    // true; the last flag has no effect, the track list follows the
    // constructor's flag.
    void write(const juce::File& file, bool includeSettings, bool) const;

    // The sections; each is empty when the project data cannot be read at once.
    juce::String generateProjectHeader() const;
    juce::String generateParametersDescription() const;
    juce::String generateTracksList() const;

private:
    enum class LengthKind
    {
        Diameter,
        Width,
        Pitch
    };

    juce::String parametersDescription(const KV::ProjectHandling::KvProjectDataAccess& access) const;
    juce::String tracksList(const KV::ProjectHandling::KvProjectDataAccess& access) const;

    juce::String settingRow(const juce::String& caption, const juce::String& unit, const juce::String& value) const;
    juce::String lengthRow(const juce::String& caption, LengthKind kind, double millimetres) const;
    juce::String switchRow(const juce::String& caption, bool on) const;
    // A group: its title, then its rows as one list.
    juce::String group(const juce::String& title, const juce::String& rows) const;

    juce::String beginTracksTable() const;
    juce::String tracksHeaderRow() const;
    juce::String beginTableRow() const;
    juce::String titleCell(const juce::String& text) const;
    juce::String totalRow(const juce::String& text) const;
    juce::String endTracksTable() const;

    bool m_use_metric_units;
    bool m_include_track_list;
};
} // namespace KV::FileHandling
