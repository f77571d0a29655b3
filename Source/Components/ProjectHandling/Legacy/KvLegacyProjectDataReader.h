#pragma once

#include <JuceHeader.h>

#include "Components/ProjectHandling/KvProjectFileVersionHandler.h"

namespace KV::Data
{
class KvApplicationSettings;
class KvProjectData;
class KvProjectMetadata;
class KvProjectSettings;
} // namespace KV::Data

namespace KV::ThreadPool
{
class KvJobControlObject;
}

namespace KV::ProjectHandling
{
// Reads a project document of the older single-document formats ("config.json"
// of an unpacked bundle, versions 1.0.1 and 1.1.0) into the current records.
// Made for one document and one load: the constructor checks the version,
// then parse() runs once for the metadata, the settings and the project data,
// in this order. It runs on the load job's worker while the caller holds the
// project-data write lock, and takes no lock itself.
//
// Old documents are outside input: a value goes into its item only when the
// item's own range or value pool takes it (otherwise it is logged and the
// item keeps its value), and every structural fault raises
// Project::ParsingFailed naming the document. Callers pass fresh records and
// take them over only when every parse returned.
class KvLegacyProjectDataReader
{
public:
    // Raises Project::ParsingFailed or Project::FileVersionNotSupported (also
    // for a document of the current format). A missing file passes here and
    // fails in the first parse.
    explicit KvLegacyProjectDataReader(const juce::File& file);

    // Project id and title; answers the project sample rate. A missing or
    // unsupported rate takes the rate of the first master file the document
    // uses; when that is refused too the read fails. -1 when the document has
    // no track to take a rate from (the current rate stays). The rate is not
    // set here: the caller sets it once the whole project has loaded.
    double parse(KV::Data::KvProjectMetadata& metadata);

    // The project settings and the display units of the application settings.
    void parse(KV::Data::KvProjectSettings& settings, KV::Data::KvApplicationSettings& application_settings);

    // Replaces the sides by the document's sides, tracks (one per marker, the
    // audio read from the master file) and gain settings. Reports progress to
    // the job; a stop request of the job ends the read as a failure
    // (KvRethrowException without an error record of its own).
    void parse(KV::Data::KvProjectData& project_data, KV::ThreadPool::KvJobControlObject& job_control);

    KvProjectFileVersionHandler::Version getVersion() const noexcept { return m_version; }

private:
    juce::File m_file;
    juce::var m_json;
    KvProjectFileVersionHandler::Version m_version = KvProjectFileVersionHandler::Version::Undefined;
};
} // namespace KV::ProjectHandling
