#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorData.h"
#include "Infrastructure/ErrorHandler/KvErrorDataGeneric.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"

namespace KV::Test
{
// A private folder for one test, removed with everything in it afterwards.
class KvScratchFolder
{
public:
    KvScratchFolder()
        : m_folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("kv_files_" + juce::Uuid().toString()))
    {
        m_folder.createDirectory();
    }
    ~KvScratchFolder() { m_folder.deleteRecursively(); }

    KvScratchFolder(const KvScratchFolder&) = delete;
    KvScratchFolder& operator=(const KvScratchFolder&) = delete;

    const juce::File& folder() const { return m_folder; }
    juce::File file(const juce::String& name) const { return m_folder.getChildFile(name); }
    // Every entry of the folder, hidden ones included.
    juce::StringArray entryNames() const
    {
        juce::StringArray names;
        for (const auto& entry : m_folder.findChildFiles(juce::File::findFilesAndDirectories, false))
            names.add(entry.getFileName());
        names.sort(false);
        return names;
    }

private:
    juce::File m_folder;
};

constexpr int FileWriteError = 54;

// Tests of writers: the error handler runs, files go to a scratch folder, and
// the write-failure seam is switched off again afterwards.
class KvFileWriterTest : public ::testing::Test
{
protected:
    ~KvFileWriterTest() override { KvSafeFileWriter::setWriteLimitForTesting(-1); }

    KvMessagingTestEnvironment m_environment;
    KvScratchFolder m_scratch;
};

// Runs the action and answers the code of the KvError it raised (-1 for no
// error) and the first value of its record; the record leaves the handler.
struct KvRaisedError
{
    int code = -1;
    std::string filename;
    std::string additional_text;
    // Every value with its name, as the record's dump lists them.
    std::string values;
    // What the user is shown.
    std::string public_text;
};

inline KvRaisedError captureError(const std::function<void()>& action)
{
    KvRaisedError raised;
    try
    {
        action();
    }
    catch (const ErrorHandling::KvError& error)
    {
        if (const auto& data = error.getErrorData())
        {
            raised.code = data->getErrorCode();
            raised.additional_text = data->getAdditionalText();
            raised.values = data->getValuesText();
            raised.public_text = data->getPublicText();
            if (const auto* named = dynamic_cast<const ErrorHandling::KvErrorDataGeneric<std::string>*>(data.get()))
                raised.filename = std::get<0>(named->getValues());
            ErrorHandling::KvErrorHandler::clearError(data);
        }
    }
    return raised;
}

// Runs the action inside a try/catch wrapper, as the application runs code
// that passes its failures on to the enclosing wrapper (a master file's read,
// the settings file's, a bundle's zip); true when it failed.
inline bool failsInWrapper(const std::function<void()>& action)
{
    bool failed = false;
    ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION, action, [&failed](ErrorHandling::CatchData&) { failed = true; },
        ErrorHandling::defaultFinallyData);
    return failed;
}
} // namespace KV::Test
