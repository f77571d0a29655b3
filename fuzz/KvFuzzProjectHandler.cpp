/*
 * Runs project loads through the file handler and renders the live records as one string, so that
 * a caller can compare them before and after a load. The constructor installs the reader for the
 * older format, which the file handler calls with the records to fill. The text before a load is
 * cached on request and dropped once a read returns, so it has to be asked for before the read
 * starts.
 */
#include "KvFuzzProjectHandler.h"

#include "Components/ProjectHandling/Legacy/KvLegacyProjectDataReader.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "KvFuzzRecordText.h"

namespace KV::Fuzz
{
KvFuzzProjectHandler::KvFuzzProjectHandler() : KV::Test::KvTestProjectHandler(juce::File())
{
    m_files.setLegacyProjectReader(
        [](const juce::File& config_file, const KvProjectFileHandler::LegacyRecords& records,
           KV::ThreadPool::KvJobControlObject& job)
        {
            KV::ProjectHandling::KvLegacyProjectDataReader reader(config_file);
            records.sample_rate = reader.parse(records.metadata);
            reader.parse(records.project_settings, records.application_settings);
            reader.parse(records.project_data, job);
        });
}

juce::File KvFuzzProjectHandler::getFile(const juce::String& file_name)
{
    juce::File file;
    m_files.getFile(file_name, file);
    return file;
}

KvMasterFileCheck::Master KvFuzzProjectHandler::getMasterFile(const juce::String& file_name) const
{
    return m_files.getMasterFile(file_name);
}

void KvFuzzProjectHandler::deleteFile(const juce::String& file_name)
{
    m_files.deleteFile(file_name);
}

void KvFuzzProjectHandler::readProjectFile(KV::ThreadPool::KvJobControlObject& job)
{
    const KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::AccessWrite, KV_SOURCE_LOCATION);
    // If this throws, the clear below is skipped and the cached text still describes the records
    // before the load.
    m_files.readProjectFile(job);
    // The records changed: the next load starts from them.
    m_records_text.clear();
}

const std::string& KvFuzzProjectHandler::recordsTextBeforeLoad()
{
    // Empty text means nothing is cached.
    if (m_records_text.empty())
        m_records_text = recordsText();
    return m_records_text;
}

std::string KvFuzzProjectHandler::recordsText()
{
    auto& project = getProjectData();
    return metadataText(project.getMetadataRef()) + projectSettingsText(getProjectSettings()) +
           applicationSettingsText(getApplicationSettings()) + sidesText(project.getSidesRef());
}
} // namespace KV::Fuzz
