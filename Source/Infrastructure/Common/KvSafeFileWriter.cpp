#include "Infrastructure/Common/KvSafeFileWriter.h"

#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Logging/KvLog.h"

#include <algorithm>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The stream into the temporary file. Remembers a failed write (so a later
// successful one cannot hide it) with the system's error number, and the
// furthest position written, which is the size the file must have; writers
// that patch their header seek back.
class KvSafeFileWriter::CheckedStream : public juce::OutputStream
{
public:
    // Unbuffered streams pass every write straight to the file, so nothing is
    // left to flush (and sync) at the end.
    CheckedStream(const juce::File& file, std::int64_t write_limit, bool buffered)
        : m_fd(::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC)), m_write_limit(write_limit)
    {
        if (m_fd < 0)
            fail(errno);
        if (buffered)
            m_buffer.resize(buffer_size);
    }
    ~CheckedStream() override { close(); }

    bool openedOk() const { return m_fd >= 0; }
    bool isGood() const { return !m_failed; }
    // The error number of the first failure; 0 when none came from the system.
    int getErrorNumber() const noexcept { return m_error_number; }
    std::int64_t getHighWaterMark() const noexcept { return m_high_water_mark; }

    // Writes what is buffered and syncs the file to disk.
    void flush() override
    {
        if (writeBuffer() && m_fd >= 0 && ::fsync(m_fd) != 0)
            fail(errno);
    }
    // Writes what is buffered and closes the file: some file systems tell of
    // a full disk only here.
    void close()
    {
        if (m_fd < 0)
            return;
        writeBuffer();
        if (::close(m_fd) != 0)
            fail(errno);
        m_fd = -1;
    }
    juce::int64 getPosition() override { return m_position; }
    bool setPosition(juce::int64 position) override
    {
        if (!writeBuffer())
            return false;
        if (m_fd < 0 || ::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0)
        {
            fail(m_fd < 0 ? 0 : errno);
            return false;
        }
        m_position = position;
        return true;
    }

    bool write(const void* data, size_t size) override
    {
        if (m_failed)
            return false;
        size_t allowed = size;
        if (m_write_limit >= 0)
            allowed = static_cast<size_t>(std::clamp<std::int64_t>(m_write_limit - m_bytes_written, 0,
                                                                   static_cast<std::int64_t>(size)));
        const auto* bytes = static_cast<const char*>(data);
        if (allowed > 0)
        {
            if (m_used + allowed > m_buffer.size() && !writeBuffer())
                return false;
            if (allowed <= m_buffer.size() - m_used)
            {
                std::memcpy(m_buffer.data() + m_used, bytes, allowed);
                m_used += allowed;
            }
            else if (!writeOut(bytes, allowed))
                return false;
        }
        m_bytes_written += static_cast<std::int64_t>(allowed);
        m_position += static_cast<std::int64_t>(allowed);
        m_high_water_mark = std::max(m_high_water_mark, m_position);
        if (allowed < size)
            fail(0);
        return !m_failed;
    }

private:
    static constexpr size_t buffer_size = 16384;

    void fail(int error_number)
    {
        if (!m_failed)
            m_error_number = error_number;
        m_failed = true;
    }

    bool writeBuffer()
    {
        const size_t used = m_used;
        m_used = 0;
        return used == 0 || writeOut(m_buffer.data(), used);
    }

    // Writes all of it: the system may take part of a write (a disk that
    // fills up takes what fits, and the next write tells why it stops).
    bool writeOut(const char* bytes, size_t size)
    {
        while (size > 0 && m_fd >= 0)
        {
            const ssize_t written = ::write(m_fd, bytes, size);
            if (written < 0)
            {
                if (errno == EINTR)
                    continue;
                fail(errno);
                return false;
            }
            bytes += written;
            size -= static_cast<size_t>(written);
        }
        if (size > 0)
            fail(0);
        return size == 0;
    }

    int m_fd;
    std::int64_t m_write_limit;
    std::vector<char> m_buffer;
    size_t m_used = 0;
    std::int64_t m_position = 0;
    std::int64_t m_bytes_written = 0;
    std::int64_t m_high_water_mark = 0;
    int m_error_number = 0;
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
// the same file system. None when it cannot be made (error_number says why).
juce::File makeTemporarySibling(const juce::File& target, int& error_number)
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
        error_number = errno;
        if (error_number != EEXIST)
            break;
    }
    return {};
}

// The disk, or the user's share of it, is full.
bool isLackOfRoom(int error_number)
{
    return error_number == ENOSPC || error_number == EDQUOT;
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
    int error_number = 0;
    m_temporary = makeTemporarySibling(m_target, error_number);
    if (m_temporary == juce::File())
        raiseFailure(error_number, KV_SOURCE_LOCATION);
    m_stream = std::make_unique<CheckedStream>(m_temporary, s_write_limit.load(), durability == Durability::Synced);
    if (!m_stream->openedOk())
    {
        error_number = m_stream->getErrorNumber();
        removeTemporary();
        raiseFailure(error_number, KV_SOURCE_LOCATION);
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

    if (m_durability == Durability::Synced)
        m_stream->flush();
    m_stream->close();
    const bool stream_good = m_stream->isGood();
    const int error_number = m_stream->getErrorNumber();
    const std::int64_t expected_size = m_stream->getHighWaterMark();
    m_stream.reset();

    struct stat info{};
    const bool size_good = ::stat(m_temporary.getFullPathName().toRawUTF8(), &info) == 0 &&
                           static_cast<std::int64_t>(info.st_size) == expected_size;
    if (!stream_good || !size_good)
    {
        KV_LOG(Error, FileHandling,
               "Writing failed" << (error_number != 0 ? " (" + std::string(std::strerror(error_number)) + ")" : "")
                                << (m_target.existsAsFile() ? ", previous file kept: " : ", nothing written: ")
                                << m_target.getFullPathName().toStdString());
        removeTemporary();
        raiseFailure(error_number, KV_SOURCE_LOCATION);
    }

    // Keep the permissions of the file being replaced.
    struct stat old_info{};
    if (::stat(m_target.getFullPathName().toRawUTF8(), &old_info) == 0)
        ::chmod(m_temporary.getFullPathName().toRawUTF8(), old_info.st_mode & 07777);

    if (std::rename(m_temporary.getFullPathName().toRawUTF8(), m_target.getFullPathName().toRawUTF8()) != 0)
    {
        const int rename_error = errno;
        KV_LOG(Error, FileHandling,
               "Replacing failed, previous file kept: " << m_target.getFullPathName().toStdString());
        removeTemporary();
        raiseFailure(rename_error, KV_SOURCE_LOCATION);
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

void KvSafeFileWriter::raiseFailure(int error_number, const KvSourceLocationInfo& location)
{
    if (!isLackOfRoom(error_number))
        raiseWriteError(m_target, location);
    using namespace KV::ErrorHandling;
    // The target is never touched before the rename: what was there is there still.
    KvConditionVerifier<ErrorCode::File::NoSpace> verifier(m_target.getFullPathName().toStdString(),
                                                           m_target.getParentDirectory().getFullPathName().toStdString(),
                                                           m_target.existsAsFile());
    verifier.verify(location, false);
    verifier.throwError();
    throw KvError(std::string(), verifier.getErrorData());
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
