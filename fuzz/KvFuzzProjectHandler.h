#pragma once

#include <JuceHeader.h>

#include <string>

#include "Components/FileHandlers/ProjectFiles/KvProjectFileHandler.h"
#include "Source/Components/ProjectHandling/KvTestProjectHandler.h"

namespace KV::Fuzz
{
// The project handler of the project-file targets, registered as
// KvIProjectHandler while it lives: the application's file handler (working
// directory, unzip, document reads and the reader of the older format, wired
// as the application's project handler wires it) and the live records. Files
// of the project are looked up through the file handler, as in the application.
class KvFuzzProjectHandler : public KV::Test::KvTestProjectHandler
{
public:
    KvFuzzProjectHandler();

    KvProjectFileHandler& files() { return m_files; }

    juce::File getFile(const juce::String& file_name) override;
    KvMasterFileCheck::Master getMasterFile(const juce::String& file_name) const override;
    void deleteFile(const juce::String& file_name) override;

    // The file handler's document read under the project-data write lock, as
    // the load job runs it.
    void readProjectFile(KV::ThreadPool::KvJobControlObject& job);

    // The live records as their document writers write them, to tell whether
    // a refused load changed them. Kept until a load succeeds (nothing else
    // changes them but a new project, which resets the project data only).
    const std::string& recordsTextBeforeLoad();
    std::string recordsText();

private:
    KvProjectFileHandler m_files;
    std::string m_records_text;
};
} // namespace KV::Fuzz
