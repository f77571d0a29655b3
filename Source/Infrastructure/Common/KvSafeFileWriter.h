#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Utilities/KvSourceLocationInfo.h"

// Writes a file so that a failure never leaves a half-written file under the
// target name: the content goes to a temporary file in the target's folder,
// is flushed to disk and checked (stream status, size), and then renamed over
// the target. Any failure raises File::Write (54) naming the target, removes
// the temporary file and leaves an existing target as it was; a failure for
// lack of room on the disk raises File::NoSpace (55) instead, naming the
// folder too and whether a file there before is kept.
//
// One-shot forms:
//   KvSafeFileWriter::writeFile(file, [&](juce::OutputStream& out) { out << text; });
//   KvSafeFileWriter::writeFile(file, memory_block);
// Streaming form (for writers that write in several steps):
//   KvSafeFileWriter writer(file);
//   writer.getStream().write(...);   // or hand createStreamReference() to an owner
//   writer.commit();                 // without commit the destructor discards
class KvSafeFileWriter
{
public:
    using ContentWriter = std::function<void(juce::OutputStream&)>;
    // Synced: file and folder reach the disk before commit returns.
    // SessionOnly: data of this process alone, worthless after a crash (the
    // groove of a side not in use): checked and renamed the same way, but left
    // to the kernel to write back, so gigabytes do not wait for the disk.
    enum class Durability
    {
        Synced,
        SessionOnly
    };

    // Creates missing parent folders and opens the temporary file; raises
    // File::Write when the target is a folder or nothing can be created.
    explicit KvSafeFileWriter(const juce::File& target, Durability durability = Durability::Synced);
    // Removes the temporary file unless commit() succeeded. Never throws.
    ~KvSafeFileWriter();

    KvSafeFileWriter(const KvSafeFileWriter&) = delete;
    KvSafeFileWriter& operator=(const KvSafeFileWriter&) = delete;

    // The stream into the temporary file. Valid until commit() or discard().
    juce::OutputStream& getStream();
    // A stream that forwards to getStream() without owning it, for owners that
    // delete the stream they are given (the framework's audio format writers).
    // It must be destroyed before commit().
    std::unique_ptr<juce::OutputStream> createStreamReference();

    // Flushes and syncs the temporary file, checks it and renames it over the
    // target. Raises File::Write on any failure (temporary file removed).
    void commit();
    // Drops what was written; the target stays as it was.
    void discard() noexcept;

    const juce::File& getTargetFile() const noexcept { return m_target; }
    const juce::File& getTemporaryFile() const noexcept { return m_temporary; }

    static void writeFile(const juce::File& target, const ContentWriter& content_writer,
                          Durability durability = Durability::Synced);
    static void writeFile(const juce::File& target, const juce::MemoryBlock& content);
    static void writeFile(const juce::File& target, const std::string& content);

    // Test seam: from now on every stream of every writer fails once this many
    // bytes have gone through it (the first bytes are written). A negative
    // value switches the seam off. Tests run as root, so permissions cannot
    // be used to make writes fail.
    static void setWriteLimitForTesting(std::int64_t bytes) noexcept;

    // Raises File::Write (54) naming the file; throws even when the error
    // handler is not running, so a failed write is never taken for success.
    [[noreturn]] static void raiseWriteError(const juce::File& file, const KvSourceLocationInfo& location);

private:
    class CheckedStream;
    class StreamReference;

    void removeTemporary() noexcept;
    // File::NoSpace when the system's error number tells of a full disk,
    // else File::Write.
    [[noreturn]] void raiseFailure(int error_number, const KvSourceLocationInfo& location);

    juce::File m_target;
    juce::File m_temporary;
    std::unique_ptr<CheckedStream> m_stream;
    Durability m_durability;
    bool m_committed = false;

    static inline std::atomic<std::int64_t> s_write_limit{-1};
};
