#include "Components/ProjectData/Sides/KvSideGrooveStore.h"

#include <array>
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Logging/KvLog.h"
#include "Utilities/KvFile.h"

namespace KV::Data
{
namespace
{
// Private working data of this process only: native byte order, no
// compatibility promise beyond the running build.
constexpr std::array<char, 8> store_magic{'K', 'V', 'S', 'I', 'D', 'E', '0', '1'};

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

std::int64_t expectedFileSize(const StoreHeader& header)
{
    const auto groove = static_cast<std::int64_t>(header.groove_samples);
    const auto preview = static_cast<std::int64_t>(header.preview_samples) * header.preview_channels;
    return static_cast<std::int64_t>(sizeof(StoreHeader))
           + groove * (KvGrooveBuffer::kNumChannels * static_cast<std::int64_t>(sizeof(float)) + static_cast<std::int64_t>(sizeof(double)))
           + preview * static_cast<std::int64_t>(sizeof(float));
}

[[noreturn]] void raiseCorrupt(const juce::File& file, const KvSourceLocationInfo& location)
{
    KV::ErrorHandling::KvErrorHandler::setErrorAndThrow<KV::ErrorHandling::ErrorCode::File::Corrupt>(
        location, KV::Util::KvFile::pathOf(file));
    throw std::runtime_error("side data file corrupt"); // not reached: the handler throws
}

void readExactly(juce::InputStream& in, void* target, std::int64_t bytes, const juce::File& file)
{
    auto* out = static_cast<char*>(target);
    while (bytes > 0)
    {
        // The stream reads at most an int at once.
        const int chunk = static_cast<int>(std::min<std::int64_t>(bytes, 1 << 30));
        if (in.read(out, chunk) != chunk)
            raiseCorrupt(file, KV_SOURCE_LOCATION);
        out += chunk;
        bytes -= chunk;
    }
}

void writeAll(juce::OutputStream& out, const void* source, std::int64_t bytes)
{
    const auto* in = static_cast<const char*>(source);
    while (bytes > 0)
    {
        const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(bytes, 1 << 30));
        if (!out.write(in, chunk))
            return; // the safe writer's checks report it
        in += chunk;
        bytes -= static_cast<std::int64_t>(chunk);
    }
}
} // namespace

KvSideGrooveStore::KvSideGrooveStore(const KvSideGrooveStore& other)
{
    const std::scoped_lock lock(*other.m_mutex);
    if (other.m_out.load(std::memory_order_acquire))
        readFile(other.m_file);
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
      m_file(std::exchange(other.m_file, juce::File())),
      m_groove_samples(other.m_groove_samples),
      m_preview_samples(other.m_preview_samples)
{
    // The file now belongs to this store; the source is left empty.
    other.m_out = false;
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
        m_file = std::exchange(other.m_file, juce::File());
        m_groove_samples = other.m_groove_samples;
        m_preview_samples = other.m_preview_samples;
        other.m_out = false;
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
    forgetFile();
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

bool KvSideGrooveStore::moveOut(const juce::File& file)
{
    const std::scoped_lock lock(*m_mutex);
    if (m_out.load(std::memory_order_acquire) || (m_groove.getNumSamples() == 0 && m_preview.getNumSamples() == 0))
        return true;
    if (hasCurrentFile())
    {
        // Unchanged since it came back: the file still holds exactly this data.
        freeMemory();
        return true;
    }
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
    freeMemory();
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
    m_groove = KvGrooveBuffer(0);
    m_preview = KvStereoBuffer();
    m_out.store(true, std::memory_order_release);
}

void KvSideGrooveStore::forgetFile()
{
    const std::scoped_lock lock(*m_mutex);
    deleteFile();
}

void KvSideGrooveStore::clear()
{
    const std::scoped_lock lock(*m_mutex);
    deleteFile();
    m_out = false;
    m_groove = KvGrooveBuffer(0);
    m_preview = KvStereoBuffer();
    m_groove_samples = 0;
    m_preview_samples = 0;
}

void KvSideGrooveStore::bringBack() const
{
    if (!m_out.load(std::memory_order_acquire))
        return;
    const std::scoped_lock lock(*m_mutex);
    if (!m_out.load(std::memory_order_acquire))
        return;
    // The file stays: until the data is changed, moving out again is free.
    readFile(m_file);
    m_out.store(false, std::memory_order_release);
}

void KvSideGrooveStore::readFile(const juce::File& file) const
{
    juce::FileInputStream in(file);
    if (!in.openedOk())
        raiseCorrupt(file, KV_SOURCE_LOCATION);
    StoreHeader header;
    readExactly(in, &header, sizeof(header), file);
    // The sizes are checked against the file before anything is allocated.
    if (header.magic != store_magic || header.groove_samples < 0 || header.preview_samples < 0
        || header.preview_channels != KvStereoBuffer::ChannelCount || expectedFileSize(header) != in.getTotalLength())
        raiseCorrupt(file, KV_SOURCE_LOCATION);

    KvGrooveBuffer groove(header.groove_samples);
    groove.sample_rate = header.sample_rate;
    groove.start_radius = header.start_radius;
    groove.samples_per_revolution = header.samples_per_revolution;
    groove.audio_start_sample = header.audio_start_sample;
    groove.audio_sample_count = header.audio_sample_count;
    groove.lead_out_sample_count = header.lead_out_sample_count;
    const auto samples = static_cast<std::int64_t>(header.groove_samples);
    for (int channel = 0; channel < KvGrooveBuffer::kNumChannels; ++channel)
        readExactly(in, groove.getWritePointer(channel), samples * static_cast<std::int64_t>(sizeof(float)), file);
    readExactly(in, groove.getRadiusWritePointer(), samples * static_cast<std::int64_t>(sizeof(double)), file);

    KvStereoBuffer preview;
    preview.setSize(KvStereoBuffer::ChannelCount, header.preview_samples, false, false, false);
    for (int channel = 0; channel < KvStereoBuffer::ChannelCount; ++channel)
        readExactly(in, preview.getWritePointer(channel),
                    static_cast<std::int64_t>(header.preview_samples) * static_cast<std::int64_t>(sizeof(float)), file);

    m_groove = std::move(groove);
    m_preview = preview;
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
        for (int channel = 0; channel < KvGrooveBuffer::kNumChannels; ++channel)
            writeAll(out, m_groove.getReadPointer(channel), samples * static_cast<std::int64_t>(sizeof(float)));
        writeAll(out, m_groove.getRadiusData(), samples * static_cast<std::int64_t>(sizeof(double)));
        for (int channel = 0; channel < header.preview_channels; ++channel)
            writeAll(out, m_preview.getReadPointer(channel),
                     static_cast<std::int64_t>(header.preview_samples) * static_cast<std::int64_t>(sizeof(float)));
    }, KvSafeFileWriter::Durability::SessionOnly);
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
