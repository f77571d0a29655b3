#pragma once

#include <JuceHeader.h>

namespace KV::Data
{
class KvExportIssueSettings;
}

namespace KV::ProjectHandling
{
class KvProjectDataAccess;
}

namespace KV::FileHandling
{
// The issue report as a file of fields separated by ";" for spreadsheets:
// project title and metadata, then for every side the filter and sorting
// used and one section per analysed quantity with its warning threshold and
// its issues. Every field ends with ";", every line with one line feed.
//
// A field holding ";", a quote or a line break is quoted (quotes doubled),
// and user text that starts with "=", "+", "-" or "@" gets a leading "'" so
// a spreadsheet shows it instead of running it.
//
//   KvIssueCSVWriter(export_settings).write(folder.getChildFile("Issues.csv"), true);
class KvIssueCSVWriter
{
public:
    // The settings are read whenever a value is needed; they must outlive the writer.
    explicit KvIssueCSVWriter(const KV::Data::KvExportIssueSettings& settings);

    // Builds the text and writes it (see KvReportFileWriter for the errors
    // raised). The flag has no effect.
    void write(const juce::File& file, bool) const;

    // The sections; each is empty when the project data cannot be read at once.
    juce::String generateProjectHeader() const;
    juce::String generateParametersDescription() const;
    juce::String generateIssueList() const;
    // key;value; and a line feed, or key; and a line feed for an empty value.
    // Both are written as fields (quoted where needed).
    juce::String generateLine(const juce::String& key, const juce::String& value) const;

    // The text as one field: quoted when it holds the separator, a quote or a line break.
    static juce::String field(const juce::String& text);
    // User text made harmless for spreadsheets (not yet quoted).
    static juce::String neutralise(const juce::String& text);

private:
    juce::String issueList(const KV::ProjectHandling::KvProjectDataAccess& access) const;

    const KV::Data::KvExportIssueSettings& m_settings;
};
} // namespace KV::FileHandling
