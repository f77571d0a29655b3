#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <string>

#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Source/Components/FileHandlers/KvFileHandlersTestSupport.h"
#include "Source/Components/ProjectData/Serialization/KvDocumentText.h"
#include "Source/Components/ProjectData/Typewrapper/KvProjectDataTestEnvironment.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"

namespace KV::Test
{
// Documents are written into a scratch folder, with the error handler and a
// change-notification dispatcher running; the write-failure seam is switched
// off again after every test.
class KvDocumentTest : public KvProjectDataTestEnvironment
{
protected:
    ~KvDocumentTest() override { KvSafeFileWriter::setWriteLimitForTesting(-1); }

    std::string path(const char* name) const { return m_scratch.file(name).getFullPathName().toStdString(); }

    static std::string readText(const std::string& file_path) { return readDocumentText(file_path); }
    static void writeText(const std::string& file_path, const std::string& text) { writeDocumentText(file_path, text); }
    static std::string replaced(const std::string& text, const std::string& from, const std::string& to)
    {
        return replacedOnce(text, from, to);
    }

    KvMessagingTestEnvironment m_messaging;
    KvScratchFolder m_scratch;
};
} // namespace KV::Test
