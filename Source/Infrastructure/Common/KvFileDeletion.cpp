// Deleting files reports failures through the error handler, so this part of
// KvFile is built with the infrastructure services.
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Logging/KvLog.h"
#include "Utilities/KvFile.h"

namespace KV::Util
{
KvFile::DeletionResult KvFile::deleteFile(juce::File file, bool reportError)
{
    const std::string path = file.getFullPathName().toStdString();
    // A dangling link is still an entry that can be deleted.
    if (!file.exists() && !file.isSymbolicLink())
    {
        KV_LOG(Warning, FileHandling, "Cannot delete non-existing " << "file" << ": " << path);
        return DeletionResult::NotExisting;
    }

    const bool is_directory = file.isDirectory() && !file.isSymbolicLink();
    const char* kind = is_directory ? "directory" : "file";
    if (file.deleteFile())
    {
        KV_LOG(Info, FileHandling, "Deleted " << kind << " successfully: " << path);
        return DeletionResult::Deleted;
    }

    if (reportError)
    {
        using namespace KV::ErrorHandling;
        if (is_directory)
            KvErrorHandler::setErrorAndThrow<ErrorCode::Directory::Delete>(KV_SOURCE_LOCATION, path);
        else
            KvErrorHandler::setErrorAndThrow<ErrorCode::File::Delete>(KV_SOURCE_LOCATION, path);
    }
    return DeletionResult::DeletionFailed;
}

void KvFile::deleteStartCookie()
{
    const auto cookie = getStartCookieFile();
    if (cookie != juce::File())
        deleteFile(cookie, false);
}
} // namespace KV::Util
