#pragma once

#include <JuceHeader.h>

#include "Components/FileHandlers/Reports/KvHTMLGenerator.h"

namespace KV::Data
{
class KvExportIssueSettings;
}

namespace KV::FileHandling
{
// The issue report as one HTML page: project header with studio and project
// information, then for every side one section per analysed quantity with
// its warning threshold and a table of its warnings and errors (number,
// coloured circle, description with advice, start and duration).
//
//   KvIssueWriter(export_settings).write(folder.getChildFile("Issues.html"), true);
class KvIssueWriter : public KvHTMLGenerator
{
public:
    // The settings are read whenever a value is needed; they must outlive the writer.
    explicit KvIssueWriter(const KV::Data::KvExportIssueSettings& settings);

    // Builds the page and writes it (see KvReportFileWriter for the errors
    // raised). The flag has no effect.
    void write(const juce::File& file, bool) const;

    // The sections; each is empty when the project data cannot be read at once.
    juce::String generateProjectHeader() const;
    juce::String generateParametersDescription() const;
    juce::String generateIssueList() const;

private:
    juce::String issueList(const KV::ProjectHandling::KvProjectDataAccess& access) const;

    juce::String beginIssueTable() const;
    juce::String issueHeaderRow() const;
    juce::String beginIssueRow() const;
    juce::String issueCell(const juce::String& text) const;
    juce::String endIssueTable() const;

    const KV::Data::KvExportIssueSettings& m_settings;
};
} // namespace KV::FileHandling
