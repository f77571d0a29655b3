#include "Infrastructure/Common/KvSafeFileWriter.h"

#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Logging/KvLog.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The stream into the temporary file. Remembers a failed write (so a later
// successful one cannot hide it) and the furthest position written, which is
// the size the file must have; writers that patch their header seek back.
class KvSafeFileWriter::CheckedStream : public juce::OutputStream
{
public:
    // Unbuffered streams pass every write straight to the file, so nothing is
    // left to flush (and sync) at the end.
    CheckedStream(const juce::File& file, std::int64_t write_limit, bool buffered)
        : m_file(file, buffered ? 16384 : 0), m_write_limit(write_limit)
    {
    }

    bool openedOk() const { return m_file.openedOk(); }
    bool isGood() const { return !m_failed && m_file.getStatus().wasOk(); }
    std::int64_t getHighWaterMark() const noexcept { return m_high_water_mark; }

    void flush() override { m_file.flush(); }
    juce::int64 getPosition() override { return m_file.getPosition(); }
    bool setPosition(juce::int64 position) override
    {
        if (m_file.setPosition(position))
            return true;
        m_failed = true;
        return false;
    }

    bool write(const void* data, size_t size) override
    {
        if (m_failed)
            return false;
        size_t allowed = size;
        if (m_write_limit >= 0)
            allowed = static_cast<size_t>(std::clamp<std::int64_t>(m_write_limit - m_bytes_written, 0,
                                                                   static_cast<std::int64_t>(size)));
        if (allowed > 0 && !m_file.write(data, allowed))
            m_failed = true;
        m_bytes_written += static_cast<std::int64_t>(allowed);
        m_high_water_mark = std::max<std::int64_t>(m_high_water_mark, m_file.getPosition());
        if (allowed < size)
            m_failed = true;
        return !m_failed;
    }

private:
    juce::FileOutputStream m_file;
    std::int64_t m_write_limit;
    std::int64_t m_bytes_written = 0;
    std::int64_t m_high_water_mark = 0;
    bool m_failed = false;
};

// Forwards to the checked stream without owning it.
class KvSafeFileWriter::StreamReference : public juce::OutputStream
{
public:
    explicit StreamReference(juce::OutputStream& target) : m_target(target) {}

    void flush() override { m_target.flush(); }
    juce::int64 getPosition() override { return m_target.getPosition(); }
    bool setPosition(juce::int64 position) override { return m_target.setPosition(position); }
    bool write(const void* data, size_t size) override { return m_target.write(data, size); }

private:
    juce::OutputStream& m_target;
};

namespace
{
// A name next to the target, hidden and unique, so the final rename stays on
// the same file system.
juce::File makeTemporarySibling(const juce::File& target)
{
    const juce::String base = "." + target.getFileName() + ".";
    // One generator per thread: the shared system generator is not safe when
    // several threads write files at once (sides leaving memory during a run).
    thread_local juce::Random random;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate = target.getSiblingFile(base + juce::String::toHexString(random.nextInt64()) + ".tmp");
        // Exclusive creation: never reuse or follow an entry that is already there.
        const int fd = ::open(candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            break;
    }
    return {};
}

bool syncFolder(const juce::File& folder)
{
    const int fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}
} // namespace

KvSafeFileWriter::KvSafeFileWriter(const juce::File& target, Durability durability)
    : m_target(target), m_durability(durability)
{
    if (m_target.isDirectory() || !m_target.getParentDirectory().createDirectory().wasOk())
        raiseWriteError(m_target, KV_SOURCE_LOCATION);
    m_temporary = makeTemporarySibling(m_target);
    if (m_temporary == juce::File())
        raiseWriteError(m_target, KV_SOURCE_LOCATION);
    m_stream = std::make_unique<CheckedStream>(m_temporary, s_write_limit.load(), durability == Durability::Synced);
    if (!m_stream->openedOk())
    {
        removeTemporary();
        raiseWriteError(m_target, KV_SOURCE_LOCATION);
    }
}

KvSafeFileWriter::~KvSafeFileWriter()
{
    if (!m_committed)
        discard();
}

juce::OutputStream& KvSafeFileWriter::getStream()
{
    if (m_stream == nullptr)
        raiseWriteError(m_target, KV_SOURCE_LOCATION);
    return *m_stream;
}

std::unique_ptr<juce::OutputStream> KvSafeFileWriter::createStreamReference()
{
    return std::make_unique<StreamReference>(getStream());
}

void KvSafeFileWriter::commit()
{
    if (m_stream == nullptr || m_committed)
        raiseWriteError(m_target, KV_SOURCE_LOCATION);

    // FileOutputStream::flush also syncs the file to disk.
    if (m_durability == Durability::Synced)
        m_stream->flush();
    const bool stream_good = m_stream->isGood();
    const std::int64_t expected_size = m_stream->getHighWaterMark();
    m_stream.reset();

    struct stat info{};
    const bool size_good = ::stat(m_temporary.getFullPathName().toRawUTF8(), &info) == 0 &&
                           static_cast<std::int64_t>(info.st_size) == expected_size;
    if (!stream_good || !size_good)
    {
        KV_LOG(Error, FileHandling,
               "Writing failed, previous file kept: " << m_target.getFullPathName().toStdString());
        removeTemporary();
        raiseWriteError(m_target, KV_SOURCE_LOCATION);
    }

    // Keep the permissions of the file being replaced.
    struct stat old_info{};
    if (::stat(m_target.getFullPathName().toRawUTF8(), &old_info) == 0)
        ::chmod(m_temporary.getFullPathName().toRawUTF8(), old_info.st_mode & 07777);

    if (std::rename(m_temporary.getFullPathName().toRawUTF8(), m_target.getFullPathName().toRawUTF8()) != 0)
    {
        KV_LOG(Error, FileHandling,
               "Replacing failed, previous file kept: " << m_target.getFullPathName().toStdString());
        removeTemporary();
        raiseWriteError(m_target, KV_SOURCE_LOCATION);
    }
    m_committed = true;
    if (m_durability == Durability::Synced)
        syncFolder(m_target.getParentDirectory());
    KV_LOG(Info, FileHandling, "Wrote file: " << m_target.getFullPathName().toStdString());
}

void KvSafeFileWriter::discard() noexcept
{
    m_stream.reset();
    removeTemporary();
}

void KvSafeFileWriter::removeTemporary() noexcept
{
    if (m_temporary != juce::File())
        ::unlink(m_temporary.getFullPathName().toRawUTF8());
    m_temporary = juce::File();
}

void KvSafeFileWriter::writeFile(const juce::File& target, const ContentWriter& content_writer, Durability durability)
{
    KvSafeFileWriter writer(target, durability);
    content_writer(writer.getStream());
    writer.commit();
}

void KvSafeFileWriter::writeFile(const juce::File& target, const juce::MemoryBlock& content)
{
    writeFile(target, [&content](juce::OutputStream& out) { out.write(content.getData(), content.getSize()); });
}

void KvSafeFileWriter::writeFile(const juce::File& target, const std::string& content)
{
    writeFile(target, [&content](juce::OutputStream& out) { out.write(content.data(), content.size()); });
}

void KvSafeFileWriter::setWriteLimitForTesting(std::int64_t bytes) noexcept
{
    s_write_limit.store(bytes);
}

void KvSafeFileWriter::raiseWriteError(const juce::File& file, const KvSourceLocationInfo& location)
{
    using namespace KV::ErrorHandling;
    KvConditionVerifier<ErrorCode::File::Write> verifier(file.getFullPathName().toStdString());
    verifier.verify(location, false);
    verifier.throwError();
    // The error handler is not running (start-up, shut-down, tests): still end
    // the operation with the record.
    throw KvError(std::string(), verifier.getErrorData());
}
