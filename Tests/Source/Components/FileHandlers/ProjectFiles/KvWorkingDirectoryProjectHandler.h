#pragma once

#include <JuceHeader.h>

#include "Components/FileHandlers/ProjectFiles/KvProjectFileHandler.h"
#include "Source/Components/ProjectHandling/KvTestProjectHandler.h"

namespace KV::Test
{
// The project handler of the project-file tests and benchmarks: its own
// records, with the files of the file handler's current working directory
// (which changes with each project).
class KvWorkingDirectoryProjectHandler : public KvTestProjectHandler
{
public:
    explicit KvWorkingDirectoryProjectHandler(KvProjectFileHandler& files)
        : KvTestProjectHandler(juce::File()), m_files(files)
    {
    }
    juce::File getFile(const juce::String& file_name) override
    {
        return m_files.getWorkingDirectory().getChildFile(file_name);
    }
    KvMasterFileCheck::Master getMasterFile(const juce::String& file_name) const override
    {
        return m_files.getMasterFile(file_name);
    }

private:
    KvProjectFileHandler& m_files;
};
} // namespace KV::Test
