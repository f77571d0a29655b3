#pragma once

#include <JuceHeader.h>

#include <vector>

namespace KV::UI
{
// Packs the crash log and sends it to the crash-log server, or saves it. Only
// what the crash-log dialog names is sent: the files it lists (the crash
// report, the log files as "log/<name>", both with the home folder written
// "~", and the newest project's "config.json"), the typed e-mail and comment,
// the system name, a random id of this installation and the version. The
// e-mail and comment are never logged or stored.
class KvCrashLogUpload
{
public:
    // The text fields of the request, copied on the message thread before the
    // upload job starts.
    struct Fields
    {
        juce::String email;
        juce::String message;
        juce::String os_id;
        juce::String device_id;
        juce::String version;
    };

    // One file of the archive and the relative name it is stored under.
    struct Entry
    {
        juce::File file;
        juce::String name;
        // Text with the home folder written "~"; other files go as they are.
        bool text = true;
    };
    using Entries = std::vector<Entry>;

    // Overall limit of one upload; a stalled server ends in a failure.
    static constexpr int TimeoutMs = 15000;
    // "ok" is all a server ever says; anything longer is no answer.
    static constexpr std::size_t MaxReplyBytes = 256;

    static Fields collectFields(const juce::String& email, const juce::String& message);
    // A random id made once per installation and kept in the user-data folder;
    // "N/A" when it can be neither read nor kept.
    static juce::String getDeviceId();
    // Configuration item 21, or its default when no configuration is registered.
    static juce::String getUploadAddress();

    // "<seconds>_<8 hex digits>_CrashLog.zip" in the private temporary folder;
    // creates nothing.
    static juce::File getTemporaryZipFile();
    // The files of the archive, in its order: the crash report when one is
    // given and is a plain file, the log files, the newest project's
    // configuration.
    static Entries listEntries(const juce::File& crash_report);
    // The archive of exactly these entries, in their order; an entry whose
    // file went away meanwhile is left out.
    static juce::MemoryBlock generateCrashLogZip(const Entries& entries);
    // Creates the file anew (never through an existing file or link) and
    // writes the archive; raises File::Open (53) when it cannot.
    static void writeNewZipFile(const juce::File& zipFile, const Entries& entries);
    // Writes the archive over the target through the safe file writer; a
    // failure leaves an existing file as it was.
    static void saveCrashLogZip(const juce::File& target, const Entries& entries);

    // Sends the request; throws (Network::ServerResponse, 300) unless the
    // reply is exactly "ok".
    static void uploadCrashLogZip(const juce::File& zipFile, const Fields& fields, const juce::String& address,
                                  int timeout_ms);
    // The same inside the wrapper; true when the server took the upload. Never throws.
    static bool sendZipFile(const juce::File& zipFile, const Fields& fields, const juce::String& address,
                            int timeout_ms);
    // One attempt: a new archive at zipFile, the send, the archive deleted
    // again. True when the server took it. Never throws.
    static bool generateAndSend(const Fields& fields, const Entries& entries, const juce::String& address,
                                int timeout_ms, const juce::File& zipFile);
};
} // namespace KV::UI
