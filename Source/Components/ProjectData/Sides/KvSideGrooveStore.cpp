#include "Components/ProjectData/Sides/KvSideGrooveStore.h"

#include <array>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <stdexcept>
#include <utility>

#include "Components/FileHandlers/ProjectFiles/KvFileContentHash.h"
#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Infrastructure/Threading/KvParallelChunks.h"
#include "Logging/KvLog.h"
#include "Utilities/FinalAction.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/KvFile.h"
#include "Utilities/SystemMemory.h"

namespace KV::Data
{
namespace
{
// Private working data of this process only: native byte order, no
// compatibility promise beyond the running build. Files of an earlier layout
// fail the magic or the size check and count as damaged.
constexpr std::array<char, 8> store_magic{'K', 'V', 'S', 'I', 'D', 'E', '0', '2'};

struct StoreHeader
{
    std::array<char, 8> magic = store_magic;
    double sample_rate = 0.0;
    float start_radius = 0.0f;
    std::int32_t samples_per_revolution = 0;
    std::int32_t audio_start_sample = 0;
    std::int32_t audio_sample_count = 0;
    std::int32_t lead_out_sample_count = 0;
    std::int32_t groove_samples = 0;
    std::int32_t preview_channels = 0;
    std::int32_t preview_samples = 0;
};
// Hashed as raw bytes: no padding may hold stray values.
static_assert(sizeof(StoreHeader) == 8 + sizeof(double) + sizeof(float) + 7 * sizeof(std::int32_t));

// After the data: a damaged byte inside the file leaves the size as it was.
// Groove and preview are summed apart, so that a read of the preview alone
// is checked too.
struct StoreChecksums
{
    std::uint64_t groove = 0;
    std::uint64_t preview = 0;
};

// Reads go in chunks of this size on several cores, and each chunk is hashed
// right after its bytes arrived; the writer cuts its hashes at the same
// places. The chunks are counted from the start of the data behind the header,
// so a chunk across the end of the groove gives a hash to each region.
constexpr std::int64_t chunk_bytes = std::int64_t{1} << 25;
// Bytes read (or written) and hashed at once: small enough to be hashed
// while still in the cache.
constexpr std::int64_t piece_bytes = std::int64_t{1} << 20;

std::atomic<bool> checksums_checked{true};

// The sum of a region: its chunks' hashes in order, behind the header (the
// layout's values belong to the groove as much as its samples do).
std::uint64_t regionChecksum(const StoreHeader& header, const std::vector<std::uint64_t>& chunk_hashes)
{
    KvFileContentHash sum;
    sum.update(&header, sizeof(header));
    sum.update(chunk_hashes.data(), chunk_hashes.size() * sizeof(std::uint64_t));
    return sum.digest().hash;
}

// The writer's side of regionChecksum: the bytes of one region in order,
// from `start` behind the header.
class RegionHasher
{
public:
    explicit RegionHasher(std::int64_t start) : m_in_chunk(start % chunk_bytes) {}

    void add(const char* data, std::int64_t bytes)
    {
        while (bytes > 0)
        {
            const std::int64_t take = std::min(bytes, chunk_bytes - m_in_chunk);
            m_chunk->update(data, static_cast<std::size_t>(take));
            m_in_chunk += take;
            m_open = true;
            data += take;
            bytes -= take;
            if (m_in_chunk == chunk_bytes)
                endChunk();
        }
    }

    std::uint64_t finish(const StoreHeader& header)
    {
        if (m_open)
            endChunk();
        return regionChecksum(header, m_chunk_hashes);
    }

private:
    void endChunk()
    {
        m_chunk_hashes.push_back(m_chunk->digest().hash);
        m_chunk = std::make_unique<KvFileContentHash>();
        m_in_chunk = 0;
        m_open = false;
    }

    std::unique_ptr<KvFileContentHash> m_chunk = std::make_unique<KvFileContentHash>();
    std::int64_t m_in_chunk = 0;
    bool m_open = false;
    std::vector<std::uint64_t> m_chunk_hashes;
};

std::int64_t grooveBytes(const StoreHeader& header)
{
    return static_cast<std::int64_t>(header.groove_samples)
           * (KvGrooveBuffer::kNumChannels * static_cast<std::int64_t>(sizeof(float)) + static_cast<std::int64_t>(sizeof(double)));
}

std::int64_t expectedFileSize(const StoreHeader& header)
{
    const auto preview = static_cast<std::int64_t>(header.preview_samples) * header.preview_channels;
    return static_cast<std::int64_t>(sizeof(StoreHeader)) + static_cast<std::int64_t>(sizeof(StoreChecksums)) + grooveBytes(header)
           + preview * static_cast<std::int64_t>(sizeof(float));
}

[[noreturn]] void raiseCorrupt(const juce::File& file, const KvSourceLocationInfo& location)
{
    KV::ErrorHandling::KvErrorHandler::setErrorAndThrow<KV::ErrorHandling::ErrorCode::File::Corrupt>(
        location, KV::Util::KvFile::pathOf(file));
    throw std::runtime_error("side data file corrupt"); // not reached: the handler throws
}

bool isMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

bool readAt(int fd, void* target, std::int64_t bytes, std::int64_t offset)
{
    auto* out = static_cast<char*>(target);
    while (bytes > 0)
    {
        const ssize_t got = ::pread(fd, out, static_cast<std::size_t>(std::min<std::int64_t>(bytes, 1 << 30)), offset);
        if (got <= 0)
        {
            if (got < 0 && errno == EINTR)
                continue;
            return false;
        }
        out += got;
        offset += got;
        bytes -= got;
    }
    return true;
}

enum class ReadOutcome
{
    Read,
    Stopped,
    Failed
};

// Reads the parts, which follow each other behind the header from `first`, on
// several cores: the first touch of a side's new buffers makes the kernel
// clear each page, which on one core takes longer than the copy itself.
// Between chunks the monitor hears of the bytes read and may stop the read.
// Every byte is hashed as it arrives; a region read whose sum differs from
// the one written fails the read.
ReadOutcome readPartsInParallel(int fd, const StoreHeader& header, const StoreChecksums& written, std::int64_t first,
                                const std::vector<std::pair<char*, std::int64_t>>& parts,
                                KV::Data::KvSideLoadMonitor* monitor)
{
    std::int64_t end = first;
    for (const auto& part : parts)
        end += part.second;
    const std::int64_t groove_end = grooveBytes(header);
    const std::int64_t first_chunk = first / chunk_bytes;
    const std::int64_t chunk_count = end > first ? (end + chunk_bytes - 1) / chunk_bytes - first_chunk : 0;
    const auto chunkRange = [&](std::int64_t chunk) {
        const std::int64_t grid = (first_chunk + chunk) * chunk_bytes;
        return std::pair{std::max(first, grid), std::min(end, grid + chunk_bytes)};
    };
    std::vector<std::uint64_t> groove_hashes(static_cast<std::size_t>(chunk_count));
    std::vector<std::uint64_t> preview_hashes(static_cast<std::size_t>(chunk_count));
    std::atomic<bool> good{true};
    std::atomic<bool> stopped{false};
    const bool checked = checksums_checked.load(std::memory_order_relaxed);
    KV::Threading::KvParallelChunks::run(chunk_count, 1, [&](std::int64_t begin_chunk, std::int64_t end_chunk, bool) {
        for (std::int64_t chunk = begin_chunk; chunk < end_chunk; ++chunk)
        {
            if (!good.load() || stopped.load())
                return;
            if (monitor != nullptr && monitor->shouldStop())
            {
                stopped = true;
                return;
            }
            const auto [begin, stop] = chunkRange(chunk);
            KvFileContentHash groove_hash;
            KvFileContentHash preview_hash;
            std::int64_t part_begin = first;
            for (const auto& [target, bytes] : parts)
            {
                // No part crosses the end of the groove.
                auto& hash = part_begin < groove_end ? groove_hash : preview_hash;
                const std::int64_t to = std::min(stop, part_begin + bytes);
                for (std::int64_t at = std::max(begin, part_begin); at < to; at += piece_bytes)
                {
                    const std::int64_t count = std::min(piece_bytes, to - at);
                    char* const into = target + (at - part_begin);
                    if (!readAt(fd, into, count, static_cast<std::int64_t>(sizeof(StoreHeader)) + at))
                    {
                        good = false;
                        return;
                    }
                    if (checked)
                        hash.update(into, static_cast<std::size_t>(count));
                }
                part_begin += bytes;
            }
            groove_hashes[static_cast<std::size_t>(chunk)] = groove_hash.digest().hash;
            preview_hashes[static_cast<std::size_t>(chunk)] = preview_hash.digest().hash;
            if (monitor != nullptr)
                monitor->addBytes(stop - begin);
        }
    });
    if (!good.load())
        return ReadOutcome::Failed;
    if (stopped.load())
        return ReadOutcome::Stopped;
    if (!checked)
        return ReadOutcome::Read;

    std::vector<std::uint64_t> groove_sums;
    std::vector<std::uint64_t> preview_sums;
    for (std::int64_t chunk = 0; chunk < chunk_count; ++chunk)
    {
        const auto [begin, stop] = chunkRange(chunk);
        if (begin < groove_end)
            groove_sums.push_back(groove_hashes[static_cast<std::size_t>(chunk)]);
        if (stop > groove_end)
            preview_sums.push_back(preview_hashes[static_cast<std::size_t>(chunk)]);
    }
    // A read from the start has read the groove too.
    const bool groove_read = first == 0;
    if ((groove_read && regionChecksum(header, groove_sums) != written.groove)
        || regionChecksum(header, preview_sums) != written.preview)
    {
        KV_LOG(Warning, ProjectData, "Side data file damaged: its checksum does not match its contents.");
        return ReadOutcome::Failed;
    }
    return ReadOutcome::Read;
}

// The memory of groove and preview, part by part in the data file's order.
std::vector<std::pair<char*, std::int64_t>> bufferParts(KvGrooveBuffer& groove, KvStereoBuffer& preview)
{
    const auto groove_bytes = static_cast<std::int64_t>(groove.getNumSamples()) * static_cast<std::int64_t>(sizeof(float));
    const auto preview_bytes = static_cast<std::int64_t>(preview.getNumSamples()) * static_cast<std::int64_t>(sizeof(float));
    std::vector<std::pair<char*, std::int64_t>> parts;
    if (groove.getNumSamples() > 0)
    {
        for (int channel = 0; channel < KvGrooveBuffer::kNumChannels; ++channel)
            parts.emplace_back(reinterpret_cast<char*>(groove.getWritePointer(channel)), groove_bytes);
        parts.emplace_back(reinterpret_cast<char*>(groove.getRadiusWritePointer()),
                           static_cast<std::int64_t>(groove.getNumSamples()) * static_cast<std::int64_t>(sizeof(double)));
    }
    if (preview_bytes > 0)
        for (int channel = 0; channel < preview.getNumChannels(); ++channel)
            parts.emplace_back(reinterpret_cast<char*>(preview.getWritePointer(channel)), preview_bytes);
    return parts;
}

// Writes the bytes, hashing each piece on its way out when a hasher is given.
void writeAll(juce::OutputStream& out, const void* source, std::int64_t bytes, RegionHasher* hasher = nullptr)
{
    const auto* in = static_cast<const char*>(source);
    while (bytes > 0)
    {
        const std::int64_t piece = std::min(bytes, piece_bytes);
        if (hasher != nullptr)
            hasher->add(in, piece);
        if (!out.write(in, static_cast<std::size_t>(piece)))
            return; // the safe writer's checks report it
        in += piece;
        bytes -= piece;
    }
}
} // namespace

KvSideGrooveStore::KvSideGrooveStore(const KvSideGrooveStore& other)
{
    const std::scoped_lock lock(*other.m_mutex);
    m_lost = other.m_lost.load();
    if (other.m_out.load(std::memory_order_acquire))
    {
        if (readFile(other.m_file, true, nullptr) != LoadResult::Loaded)
            raiseCorrupt(other.m_file, KV_SOURCE_LOCATION);
    }
    else
    {
        m_groove = other.m_groove;
        m_preview = other.m_preview;
    }
}

KvSideGrooveStore::KvSideGrooveStore(KvSideGrooveStore&& other) noexcept
    : m_groove(std::move(other.m_groove)),
      m_preview(other.m_preview),
      m_mutex(std::make_unique<std::mutex>()),
      m_out(other.m_out.load()),
      m_lost(other.m_lost.load()),
      m_file(std::exchange(other.m_file, juce::File())),
      m_groove_samples(other.m_groove_samples),
      m_preview_samples(other.m_preview_samples)
{
    // The file now belongs to this store; the source is left empty.
    other.m_out = false;
    other.m_lost = false;
    other.m_groove_samples = 0;
    other.m_preview_samples = 0;
}

KvSideGrooveStore& KvSideGrooveStore::operator=(const KvSideGrooveStore& other)
{
    if (this != &other)
        *this = KvSideGrooveStore(other);
    return *this;
}

KvSideGrooveStore& KvSideGrooveStore::operator=(KvSideGrooveStore&& other) noexcept
{
    if (this != &other)
    {
        deleteFile();
        m_groove = std::move(other.m_groove);
        m_preview = other.m_preview;
        m_out = other.m_out.load();
        m_lost = other.m_lost.load();
        m_file = std::exchange(other.m_file, juce::File());
        m_groove_samples = other.m_groove_samples;
        m_preview_samples = other.m_preview_samples;
        other.m_out = false;
        other.m_lost = false;
        other.m_groove_samples = 0;
        other.m_preview_samples = 0;
    }
    return *this;
}

KvSideGrooveStore::~KvSideGrooveStore()
{
    deleteFile();
}

KvGrooveBuffer& KvSideGrooveStore::groove()
{
    bringBack();
    // Still out (on the message thread): the file keeps the data.
    if (!m_out.load(std::memory_order_acquire))
        forgetFile();
    return m_groove;
}

const KvGrooveBuffer& KvSideGrooveStore::groove() const
{
    bringBack();
    return m_groove;
}

KvStereoBuffer& KvSideGrooveStore::preview()
{
    bringBack();
    if (!m_out.load(std::memory_order_acquire))
    {
        forgetFile();
        // A lost side ends when its preview is made anew, after its layout.
        m_lost = false;
    }
    return m_preview;
}

const KvStereoBuffer& KvSideGrooveStore::preview() const
{
    bringBack();
    return m_preview;
}

int KvSideGrooveStore::getGrooveSampleCount() const noexcept
{
    return isInMemory() ? m_groove.getNumSamples() : m_groove_samples;
}

int KvSideGrooveStore::getPreviewSampleCount() const noexcept
{
    return isInMemory() ? m_preview.getNumSamples() : m_preview_samples;
}

std::int64_t KvSideGrooveStore::getUsedMemorySize() const noexcept
{
    return isInMemory() ? m_groove.getSizeInBytes() + m_preview.getSizeInBytes() : 0;
}

std::int64_t KvSideGrooveStore::getMemorySizeWhenBack() const noexcept
{
    if (isInMemory())
        return getUsedMemorySize();
    StoreHeader header;
    header.groove_samples = m_groove_samples;
    header.preview_channels = KvStereoBuffer::ChannelCount;
    header.preview_samples = m_preview_samples;
    return expectedFileSize(header) - static_cast<std::int64_t>(sizeof(StoreHeader))
           - static_cast<std::int64_t>(sizeof(StoreChecksums));
}

bool KvSideGrooveStore::moveOut(const juce::File& file)
{
    const std::scoped_lock lock(*m_mutex);
    if (m_out.load(std::memory_order_acquire) || isEmpty())
        return true;
    if (!ensureFile(file))
        return false;
    freeMemory();
    return true;
}

bool KvSideGrooveStore::writeCopy(const juce::File& file) const
{
    const std::scoped_lock lock(*m_mutex);
    if (m_out.load(std::memory_order_acquire) || isEmpty())
        return true;
    return ensureFile(file);
}

bool KvSideGrooveStore::isEmpty() const noexcept
{
    return m_groove.getNumSamples() == 0 && m_preview.getNumSamples() == 0;
}

bool KvSideGrooveStore::ensureFile(const juce::File& file) const
{
    // Unchanged since it came back: the file still holds exactly this data.
    if (hasCurrentFile())
        return true;
    deleteFile();
    if (m_preview.getNumChannels() != KvStereoBuffer::ChannelCount)
    {
        KV_LOG(Warning, ProjectData, "Side data stays in memory: the preview has " << m_preview.getNumChannels() << " channels.");
        return false;
    }
    bool written = false;
    // A full disk or an unwritable folder is reported to the user; the side
    // then simply keeps its memory.
    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION,
        [&] {
            writeFile(file);
            written = true;
        },
        KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::defaultFinallyData);
    if (!written)
    {
        KV_LOG(Warning, ProjectData, "Side data stays in memory: could not write " << KV::Util::KvFile::pathOf(file));
        return false;
    }
    m_file = file;
    return true;
}

bool KvSideGrooveStore::hasCurrentFile() const
{
    if (m_file == juce::File())
        return false;
    // A working directory emptied behind the store's back must not lose the side.
    StoreHeader header;
    header.groove_samples = m_groove.getNumSamples();
    header.preview_channels = m_preview.getNumChannels();
    header.preview_samples = m_preview.getNumSamples();
    return m_file.existsAsFile() && m_file.getSize() == expectedFileSize(header);
}

void KvSideGrooveStore::freeMemory()
{
    m_groove_samples = m_groove.getNumSamples();
    m_preview_samples = m_preview.getNumSamples();
    // The pages go back on several cores first: the free below then has
    // little left to do, which for a side's laid-out groove took one core
    // most of half a second.
    for (const auto& [data, bytes] : bufferParts(m_groove, m_preview))
        KV::Threading::KvParallelChunks::release(data, static_cast<std::size_t>(bytes));
    m_groove = KvGrooveBuffer(0);
    m_preview = KvStereoBuffer();
    m_out.store(true, std::memory_order_release);
}

void KvSideGrooveStore::forgetFile()
{
    const std::scoped_lock lock(*m_mutex);
    deleteFile();
}

juce::File KvSideGrooveStore::discardGroove()
{
    const std::scoped_lock lock(*m_mutex);
    if (m_out.load(std::memory_order_acquire))
    {
        // A lost file takes the preview with it: the side is laid out anew
        // and its preview made again (wasLost() stays set until then).
        if (readFile(m_file, false, nullptr) != LoadResult::Loaded)
        {
            markLost();
            return {};
        }
    }
    else
        m_groove.emptyKeepingMemory();
    m_out.store(false, std::memory_order_release);
    return std::exchange(m_file, juce::File());
}

void KvSideGrooveStore::clear()
{
    const std::scoped_lock lock(*m_mutex);
    deleteFile();
    m_out = false;
    m_lost = false;
    m_groove = KvGrooveBuffer(0);
    m_preview = KvStereoBuffer();
    m_groove_samples = 0;
    m_preview_samples = 0;
}

void KvSideGrooveStore::bringBack() const
{
    if (!m_out.load(std::memory_order_acquire))
        return;
    // A paint must never wait for the disk: the side comes back on a worker
    // before the views read it, so this is a fault of the caller.
    if (isMessageThread())
    {
        KV_ASSERT(!"A side's data file is never read on the message thread");
        return;
    }
    const std::scoped_lock lock(*m_mutex);
    const juce::File file = m_file;
    if (m_out.load(std::memory_order_acquire) && bringBackLocked(nullptr) == LoadResult::Lost)
        raiseCorrupt(file, KV_SOURCE_LOCATION);
}

KvSideGrooveStore::LoadResult KvSideGrooveStore::load(KvSideLoadMonitor* monitor) const
{
    if (!m_out.load(std::memory_order_acquire))
        return m_lost.load() ? LoadResult::Lost : LoadResult::Loaded;
    if (isMessageThread())
    {
        KV_ASSERT(!"A side's data file is never read on the message thread");
        return LoadResult::Stopped;
    }
    const std::scoped_lock lock(*m_mutex);
    if (!m_out.load(std::memory_order_acquire))
        return m_lost.load() ? LoadResult::Lost : LoadResult::Loaded;
    return bringBackLocked(monitor);
}

KvSideGrooveStore::LoadResult KvSideGrooveStore::bringBackLocked(KvSideLoadMonitor* monitor) const
{
    // The file stays: until the data is changed, moving out again is free.
    const LoadResult result = readFile(m_file, true, monitor);
    if (result == LoadResult::Loaded)
        m_out.store(false, std::memory_order_release);
    else if (result == LoadResult::Lost)
    {
        KV_LOG(Warning, ProjectData, "Side data lost: " << KV::Util::KvFile::pathOf(m_file));
        markLost();
    }
    return result;
}

void KvSideGrooveStore::markLost() const
{
    deleteFile();
    m_groove = KvGrooveBuffer(0);
    m_preview = KvStereoBuffer();
    m_groove_samples = 0;
    m_preview_samples = 0;
    m_lost.store(true, std::memory_order_release);
    m_out.store(false, std::memory_order_release);
}

KvSideGrooveStore::LoadResult KvSideGrooveStore::readFile(const juce::File& file, bool with_groove,
                                                          KvSideLoadMonitor* monitor) const
{
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return LoadResult::Lost;
    const auto close_file = Orlisk::Lib::Util::finally([fd] { ::close(fd); });
    struct stat info{};
    StoreHeader header;
    if (::fstat(fd, &info) != 0 || !readAt(fd, &header, sizeof(header), 0))
        return LoadResult::Lost;
    // The sizes are checked against the file before anything is allocated.
    if (header.magic != store_magic || header.groove_samples < 0 || header.preview_samples < 0
        || header.preview_channels != KvStereoBuffer::ChannelCount
        || expectedFileSize(header) != static_cast<std::int64_t>(info.st_size))
        return LoadResult::Lost;
    StoreChecksums written;
    if (!readAt(fd, &written, sizeof(written), static_cast<std::int64_t>(info.st_size) - static_cast<std::int64_t>(sizeof(written))))
        return LoadResult::Lost;

    // Every sample is read from the file below: nothing to clear first.
    auto groove = KvGrooveBuffer::withUnsetSamples(with_groove ? header.groove_samples : 0);
    groove.sample_rate = header.sample_rate;
    groove.start_radius = header.start_radius;
    groove.samples_per_revolution = header.samples_per_revolution;
    groove.audio_start_sample = header.audio_start_sample;
    groove.audio_sample_count = header.audio_sample_count;
    groove.lead_out_sample_count = header.lead_out_sample_count;
    KvStereoBuffer preview;
    preview.setSize(KvStereoBuffer::ChannelCount, header.preview_samples, false, false, false);

    // In the order writeFile wrote them.
    const auto parts = bufferParts(groove, preview);
    for (const auto& [target, bytes] : parts)
        Orlisk::Lib::Util::adviseHugePages(target, static_cast<std::size_t>(bytes));
    const std::int64_t skipped = with_groove ? 0 : grooveBytes(header);
    switch (readPartsInParallel(fd, header, written, skipped, parts, monitor))
    {
        case ReadOutcome::Failed: return LoadResult::Lost;
        case ReadOutcome::Stopped: return LoadResult::Stopped;
        case ReadOutcome::Read: break;
    }
    // The data is in memory now; the cache is better kept for the other sides' files.
    Orlisk::Lib::Util::dropCachedPages(fd);
    if (with_groove)
        m_groove = std::move(groove);
    else
        m_groove = KvGrooveBuffer(0);
    // Moved in, not copied: a side's preview is close to a gigabyte.
    m_preview.juce::AudioBuffer<float>::operator=(std::move(preview));
    return LoadResult::Loaded;
}

void KvSideGrooveStore::writeFile(const juce::File& file) const
{
    StoreHeader header;
    header.sample_rate = m_groove.sample_rate;
    header.start_radius = m_groove.start_radius;
    header.samples_per_revolution = m_groove.samples_per_revolution;
    header.audio_start_sample = m_groove.audio_start_sample;
    header.audio_sample_count = m_groove.audio_sample_count;
    header.lead_out_sample_count = m_groove.lead_out_sample_count;
    header.groove_samples = m_groove.getNumSamples();
    header.preview_channels = m_preview.getNumChannels();
    header.preview_samples = m_preview.getNumSamples();
    KvSafeFileWriter::writeFile(file, [&](juce::OutputStream& out) {
        writeAll(out, &header, sizeof(header));
        const auto samples = static_cast<std::int64_t>(header.groove_samples);
        RegionHasher groove_hasher(0);
        for (int channel = 0; channel < KvGrooveBuffer::kNumChannels; ++channel)
            writeAll(out, m_groove.getReadPointer(channel), samples * static_cast<std::int64_t>(sizeof(float)), &groove_hasher);
        writeAll(out, m_groove.getRadiusData(), samples * static_cast<std::int64_t>(sizeof(double)), &groove_hasher);
        RegionHasher preview_hasher(grooveBytes(header));
        for (int channel = 0; channel < header.preview_channels; ++channel)
            writeAll(out, m_preview.getReadPointer(channel),
                     static_cast<std::int64_t>(header.preview_samples) * static_cast<std::int64_t>(sizeof(float)), &preview_hasher);
        const StoreChecksums sums{groove_hasher.finish(header), preview_hasher.finish(header)};
        writeAll(out, &sums, sizeof(sums));
    }, KvSafeFileWriter::Durability::SessionOnly);
}

void KvSideGrooveStore::setChecksumsCheckedForBenchmark(bool checked) noexcept
{
    checksums_checked.store(checked, std::memory_order_relaxed);
}

void KvSideGrooveStore::deleteFile() const noexcept
{
    if (m_file != juce::File())
    {
        m_file.deleteFile();
        m_file = juce::File();
    }
}
} // namespace KV::Data
