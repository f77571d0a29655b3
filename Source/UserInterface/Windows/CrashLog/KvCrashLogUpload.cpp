/*
 * Gathers the crash report, the log files and the latest project configuration, packs them into a
 * zip in memory and either saves it or posts it with the request fields. For sending,
 * generateAndSend() writes the archive to a new file, sendZipFile() calls uploadCrashLogZip() and
 * turns its error into a plain false, and the archive is deleted at the end. Callers pass in the
 * list from listEntries(), so what was listed is what gets packed, less the files that have
 * vanished since. The functions are static and share no state in memory; the device id lives in a
 * file.
 */
#include "UserInterface/Windows/CrashLog/KvCrashLogUpload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Infrastructure/Common/KvApplicationVersionInfo.h"
#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvErrorData_FileOpen.h"
#include "Infrastructure/ErrorHandler/KvErrorData_NetworkServerResponse.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Logging/KvLogConfiguration.h"
#include "Infrastructure/Network/KvHttpPost.h"
#include "Logging/KvLog.h"
#include "Utilities/KvFile.h"

namespace KV::UI
{
namespace
{
namespace EH = KV::ErrorHandling;
using KV::Util::KvFile;

constexpr const char* CrashLogDefaultUploadAddress = "https://crash.kelvane.app/kv_crashlogs/kv_crash_upload.php";
constexpr const char* CrashLogDeviceIdFilename = "device_id";
constexpr int CrashLogCompressionLevel = 5;

// Server text goes into the log only as printable ASCII; everything else as \xNN.
std::string escapeCrashLogReply(const std::string& text)
{
    std::string escaped;
    for (const char c : text)
    {
        // The cast matters where char is signed: bytes from 0x80 up would be negative and give a
        // bad index into the hex digits.
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped as well, so that \x in the log is unambiguous: a line feed
        // becomes \x0a, a backslash \x5c.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\')
        {
            escaped.push_back(c);
            continue;
        }
        static constexpr char hex[] = "0123456789abcdef";
        escaped += "\\x";
        escaped.push_back(hex[byte >> 4]);
        escaped.push_back(hex[byte & 0x0F]);
    }
    return escaped;
}

bool isCrashLogRegularFile(const juce::File& file)
{
    struct stat info {};
    // lstat() looks at the name itself, so a symbolic link does not count as regular even when it
    // points to a plain file. A missing file gives false too.
    return ::lstat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}

// The log text with the home folder written "~"; the files on disk stay as they are.
juce::String withHomeAsTilde(const juce::String& text)
{
    // The trailing slash is trimmed so that the one after the folder name survives: with the home
    // /home/me, /home/me/a.log becomes ~/a.log.
    const juce::String home =
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName().trimCharactersAtEnd("/");
    // A home of "/" is trimmed to nothing, and there is no sensible replacement for an empty
    // search text.
    if (home.isEmpty())
        return text;
    return text.replace(home, "~");
}

// The "config.json" of the project folder in the temporary folder that was
// used last; none when there is none.
juce::File findLastProjectConfig()
{
    const juce::File temp = KvFile::getTempDataDirectory();
    if (temp == juce::File())
        return {};
    juce::File newest;
    // Direct subfolders only; a configuration deeper down is not found.
    for (const auto& entry : juce::RangedDirectoryIterator(temp, false, "*", juce::File::findDirectories))
    {
        const juce::File config = entry.getFile().getChildFile(KvFile::LegacyConfigFilename);
        if (entry.getFile().isSymbolicLink() || !isCrashLogRegularFile(config))
            continue;
        // Strictly newer, so among equal times the folder met first wins.
        if (newest == juce::File() || config.getLastModificationTime() > newest.getLastModificationTime())
            newest = config;
    }
    return newest;
}

bool isUuidText(const juce::String& text)
{
    // Of 36 characters 32 must remain without the hyphens, which means exactly four hyphens. Their
    // places are not checked, and capital hex digits do not pass.
    return text.length() == 36 && text.containsOnly("0123456789abcdef-") && text.removeCharacters("-").length() == 32;
}
} // namespace

KvCrashLogUpload::Fields KvCrashLogUpload::collectFields(const juce::String& email, const juce::String& message)
{
    // Filled in the order in which Fields declares its members; as these are all strings, a
    // swapped pair would still compile.
    return {email, message, juce::SystemStats::getOperatingSystemName(), getDeviceId(),
            KV::Util::KvApplicationVersionInfo::VersionText};
}

juce::String KvCrashLogUpload::getDeviceId()
{
    const juce::File folder = KvFile::getUserDataDirectory();
    if (folder == juce::File())
        return "N/A";
    const juce::File file = folder.getChildFile(CrashLogDeviceIdFilename);
    // A stored id is reused only if it sits in a small regular file and has the right form after
    // trimming. Otherwise a new one is made and written in its place.
    if (isCrashLogRegularFile(file) && file.getSize() < 100)
    {
        const juce::String kept = file.loadFileAsString().trim();
        if (isUuidText(kept))
            return kept;
    }
    const juce::String made = juce::Uuid().toDashedString();
    try
    {
        KvSafeFileWriter::writeFile(file, made.toStdString());
    }
    catch (...)
    {
        // An id that could not be stored would differ on the next call, so it is not handed out.
        return "N/A";
    }
    return made;
}

juce::String KvCrashLogUpload::getUploadAddress()
{
    if (const auto* item = KV::Config::findConfigItem<21>())
        return item->get();
    return CrashLogDefaultUploadAddress;
}

juce::File KvCrashLogUpload::getTemporaryZipFile()
{
    const auto seconds = juce::Time::currentTimeMillis() / 1000;
    // The first group of the random id keeps two archives made within the same second apart.
    const juce::String id = juce::Uuid().toDashedString().upToFirstOccurrenceOf("-", false, false).toLowerCase();
    return KvFile::getTempDataDirectory().getChildFile(juce::String(seconds) + "_" + id + "_CrashLog.zip");
}

KvCrashLogUpload::Entries KvCrashLogUpload::listEntries(const juce::File& crash_report)
{
    // Entries hold relative names only: nothing of the user's folders is sent.
    Entries entries;
    if (crash_report != juce::File() && isCrashLogRegularFile(crash_report))
        entries.push_back({crash_report, crash_report.getFileName(), true});
    for (const auto& log : KV::Logging::KvLogConfiguration::getLogFiles())
        if (isCrashLogRegularFile(log))
            entries.push_back({log, "log/" + log.getFileName(), true});
    if (const juce::File config = findLastProjectConfig(); config != juce::File())
        entries.push_back({config, KvFile::LegacyConfigFilename, false});
    return entries;
}

juce::MemoryBlock KvCrashLogUpload::generateCrashLogZip(const Entries& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& entry : entries)
    {
        // Checked a second time because time passes between listing and packing; a name that has
        // turned into a link since then is dropped too.
        if (!isCrashLogRegularFile(entry.file))
            continue;
        if (!entry.text)
        {
            builder.addFile(entry.file, CrashLogCompressionLevel, entry.name);
            continue;
        }
        const juce::String text = withHomeAsTilde(entry.file.loadFileAsString());
        // The builder owns the stream and reads it only in writeToStream(). The flag true makes
        // the stream copy the bytes, since the memory block is a temporary that ends with this
        // statement.
        builder.addEntry(new juce::MemoryInputStream(juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()),
                                                     true),
                         CrashLogCompressionLevel, entry.name, entry.file.getLastModificationTime());
    }
    juce::MemoryOutputStream out;
    builder.writeToStream(out, nullptr);
    return out.getMemoryBlock();
}

void KvCrashLogUpload::writeNewZipFile(const juce::File& zipFile, const Entries& entries)
{
    // Packed completely before the file is opened, so an error while packing leaves no file
    // behind.
    const juce::MemoryBlock archive = generateCrashLogZip(entries);
    // Created exclusively and private: a file or link planted at the name is
    // neither followed nor written through.
    const int fd = ::open(zipFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    bool written = fd >= 0;
    if (fd >= 0)
    {
        const auto* data = static_cast<const char*>(archive.getData());
        std::size_t left = archive.getSize();
        // write() may take less than it is offered: with 1000 bytes left and 600 taken, the next
        // round starts 600 bytes further on with 400 left.
        while (left > 0)
        {
            const auto n = ::write(fd, data, left);
            // Interrupted by a signal before a byte was written; the same range is tried again.
            if (n < 0 && errno == EINTR)
                continue;
            // Zero counts as a failure as well, or the loop could spin without getting any
            // further.
            if (n <= 0)
            {
                written = false;
                break;
            }
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        // close() stands first in the expression so that it runs after a failed write too; an
        // error it reports makes the archive count as not written.
        written = (::close(fd) == 0) && written;
        // Reached only when the open above created the file, so a file that already stood at the
        // name is not removed.
        if (!written)
            ::unlink(zipFile.getFullPathName().toRawUTF8());
    }
    EH::KvConditionVerifier<EH::ErrorCode::File::Open>(EH::CheckAction::SetErrorAndThrow, KV_SOURCE_LOCATION, written,
                                                       zipFile.getFullPathName().toStdString());
}

void KvCrashLogUpload::saveCrashLogZip(const juce::File& target, const Entries& entries)
{
    KvSafeFileWriter::writeFile(target, generateCrashLogZip(entries));
}

void KvCrashLogUpload::uploadCrashLogZip(const juce::File& zipFile, const Fields& fields, const juce::String& address,
                                         int timeout_ms)
{
    std::string reply;
    bool taken = false;
    // A refused address leaves the same way as a bad answer: taken stays false, the reply stays
    // empty and the verifier at the end throws.
    if (!KV::Util::KvHttpPost::isSecureOrLoopback(address))
    {
        KV_LOG(Warning, General, "Crash log not sent: the upload address is not https.");
    }
    else
    {
        const juce::URL url = juce::URL(address)
                                  .withParameter("submit", "upload")
                                  .withParameter("email", fields.email)
                                  .withParameter("message", fields.message)
                                  .withParameter("os_id", fields.os_id)
                                  .withParameter("device_id", fields.device_id)
                                  .withParameter("version", fields.version)
                                  .withFileToUpload("file1", zipFile, "application/octet-stream");
        const auto answer = KV::Util::KvHttpPost::send(url, timeout_ms, MaxReplyBytes);
        reply = answer.body;
        KV_LOG(Debug, General, escapeCrashLogReply(reply));
        // The comparison is exact, so "ok" followed by a line feed fails. The status only has to
        // differ from 0; the body decides.
        taken = !answer.refused && answer.status != 0 && reply == "ok";
    }
    EH::KvConditionVerifier<EH::ErrorCode::Network::ServerResponse>(EH::CheckAction::SetErrorAndThrow,
                                                                    KV_SOURCE_LOCATION, taken, reply);
}

bool KvCrashLogUpload::sendZipFile(const juce::File& zipFile, const Fields& fields, const juce::String& address,
                                   int timeout_ms)
{
    bool sent = true;
    EH::KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION, [&] { uploadCrashLogZip(zipFile, fields, address, timeout_ms); },
        [&sent](EH::CatchData& catch_data) {
            sent = false;
            // Clears the registered error, so a failed upload shows only in the return value.
            if (catch_data.m_error_data)
                EH::KvErrorHandler::clearError(catch_data.m_error_data);
        },
        EH::defaultFinallyData);
    return sent;
}

bool KvCrashLogUpload::generateAndSend(const Fields& fields, const Entries& entries, const juce::String& address,
                                       int timeout_ms, const juce::File& zipFile)
{
    // Starts as false, unlike in sendZipFile(): when writeNewZipFile() throws, the assignment
    // below is skipped and the attempt must count as not sent.
    bool sent = false;
    bool created = false;
    EH::KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION,
        [&] {
            writeNewZipFile(zipFile, entries);
            // Set before the send, so the archive is deleted whether or not the server takes it.
            created = true;
            sent = sendZipFile(zipFile, fields, address, timeout_ms);
        },
        EH::defaultCatchFunction, EH::defaultFinallyData);
    // Only the archive made here is removed, never a file planted at its name.
    if (created && KvFile::deleteFile(zipFile, false) == KvFile::DeletionResult::DeletionFailed)
        KV_LOG(Error, General, "Crash log archive could not be deleted.");
    return sent;
}
} // namespace KV::UI
