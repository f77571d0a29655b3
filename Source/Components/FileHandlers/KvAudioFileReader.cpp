#include "Components/FileHandlers/KvAudioFileReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Components/FileHandlers/KvFFmpegAudioFormat.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"

namespace
{
using namespace KV::ErrorHandling;

std::uint32_t readLittleEndian32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool readAt(juce::InputStream& stream, juce::int64 position, unsigned char* bytes, int count)
{
    return stream.setPosition(position) && stream.read(bytes, count) == count;
}

// Whether every chunk of a RIFF/WAVE file (and every sub-chunk of its
// "LIST adtl" chunks) ends inside the file. JUCE's WAV parser trusts these
// sizes: a chunk running past the end makes it allocate what the size claims
// or loop for ever at the end of the file. Only the sample data may be cut
// off (its length is limited to what is present). Other files pass.
bool riffChunksFitFile(juce::InputStream& stream)
{
    const juce::int64 file_size = stream.getTotalLength();
    unsigned char header[12];
    if (file_size < 12 || !readAt(stream, 0, header, 12))
        return true;
    const bool rf64 = std::memcmp(header, "RF64", 4) == 0;
    if ((std::memcmp(header, "RIFF", 4) != 0 && !rf64) || std::memcmp(header + 8, "WAVE", 4) != 0)
        return true;

    juce::int64 position = 12;
    unsigned char chunk[12];
    while (position + 8 <= file_size)
    {
        if (!readAt(stream, position, chunk, 8))
            return false;
        const juce::int64 size = readLittleEndian32(chunk + 4);
        const juce::int64 body = position + 8;
        const juce::int64 end = body + size + (size & 1);
        if (std::memcmp(chunk, "data", 4) == 0 && (rf64 || end > file_size))
            return true; // nothing after cut-off (or RF64-sized) sample data is parsed
        if (end > file_size)
            return false;
        if (std::memcmp(chunk, "LIST", 4) == 0 && size >= 4 && readAt(stream, body, chunk, 4) &&
            std::memcmp(chunk, "adtl", 4) == 0)
        {
            for (juce::int64 sub = body + 4; sub + 8 <= end;)
            {
                if (!readAt(stream, sub, chunk, 8))
                    return false;
                const juce::int64 sub_size = readLittleEndian32(chunk + 4);
                sub += 8 + sub_size + (sub_size & 1);
                if (sub > end)
                    return false;
            }
        }
        position = end;
    }
    return true;
}

// Raises the error of the code when the condition is false. Returns the
// condition, for the case that no error handler runs and nothing is thrown.
template <KvErrorCode_t code, class... Values>
bool check(bool condition, KvSourceLocationInfo location, Values&&... values)
{
    KvConditionVerifier<code>(CheckAction::SetErrorAndThrow, std::move(location), condition,
                              std::forward<Values>(values)...);
    return condition;
}
} // namespace

KvAudioFileReader::KvAudioFileReader(const juce::File& file) : m_file_name(file.getFullPathName().toStdString())
{
    m_format_manager.registerBasicFormats();
    m_format_manager.registerFormat(new KV::FileHandling::KvFFmpegAudioFormat(), false);

    // By content: every registered format gets the stream in turn.
    if (file.existsAsFile())
    {
        std::unique_ptr<juce::InputStream> stream = file.createInputStream();
        if (stream != nullptr && riffChunksFitFile(*stream) && stream->setPosition(0))
            m_reader.reset(m_format_manager.createReaderFor(std::move(stream)));
    }
    if (m_reader != nullptr && !hasPlausibleFormat(*m_reader))
        m_reader.reset();
    if (m_reader != nullptr)
    {
        m_status = 0;
        limitToDataPresent(file);
    }
}

bool KvAudioFileReader::hasPlausibleFormat(const juce::AudioFormatReader& reader)
{
    if (reader.numChannels < 1 || !(reader.sampleRate > 0.0 && reader.sampleRate <= 1'000'000.0))
        return false;
    // JUCE's WAV and AIFF readers copy frames through a small buffer and
    // would never advance on a frame larger than it (a header with an odd
    // sample width): only the codings they really decode are accepted.
    const juce::String format = reader.getFormatName();
    if (format == juce::WavAudioFormat().getFormatName() || format == juce::AiffAudioFormat().getFormatName())
    {
        const unsigned int bits = reader.bitsPerSample;
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return false;
        if (reader.numChannels > 64)
            return false;
    }
    return true;
}

void KvAudioFileReader::limitToDataPresent(const juce::File& file)
{
    // WAV and AIFF readers take the length from the data chunk's header; a
    // cut-off file would read as silence past its end. The frames really
    // present end with the file.
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped;
    const juce::String format = m_reader->getFormatName();
    if (format == juce::WavAudioFormat().getFormatName())
        mapped.reset(juce::WavAudioFormat().createMemoryMappedReader(file));
    else if (format == juce::AiffAudioFormat().getFormatName())
        mapped.reset(juce::AiffAudioFormat().createMemoryMappedReader(file));
    if (mapped == nullptr)
        return;
    // Mapping is clipped to the file, so the mapped frames are those present.
    const juce::int64 present = mapped->mapEntireFile() ? mapped->getMappedSection().getEnd() : 0;
    m_reader->lengthInSamples = std::min(m_reader->lengthInSamples, present);
}

KvAudioFileReader::~KvAudioFileReader() = default;

double KvAudioFileReader::getSampleRate() const
{
    return m_reader != nullptr ? m_reader->sampleRate : -1.0;
}

int KvAudioFileReader::getSampleCount() const
{
    if (m_reader == nullptr || m_reader->lengthInSamples < 0 || m_reader->lengthInSamples > max_sample_count)
        return 0;
    return static_cast<int>(m_reader->lengthInSamples);
}

juce::StringPairArray KvAudioFileReader::getMetadata() const
{
    return m_reader != nullptr ? m_reader->metadataValues : juce::StringPairArray();
}

juce::String KvAudioFileReader::getFormatName() const
{
    return m_reader != nullptr ? m_reader->getFormatName() : juce::String();
}

void KvAudioFileReader::read(KV::Data::KvStereoBuffer& buffer, const int dest_start_sample,
                             const int file_start_sample, const int num_samples)
{
    if (!check<ErrorCode::File::InvalidFormat>(m_reader != nullptr, KV_SOURCE_LOCATION, m_file_name))
        return;
    const juce::int64 length = m_reader->lengthInSamples;
    if (!check<ErrorCode::File::AudioFormatUnknown>(length >= 0 && length <= max_sample_count, KV_SOURCE_LOCATION,
                                                    m_file_name))
        return;
    if (!check<ErrorCode::File::AudioTooManyChannels>(m_reader->numChannels < 3, KV_SOURCE_LOCATION))
        return;

    // 64-bit positions: no sum of two 32-bit numbers can wrap, and a bad
    // number is refused before anything is allocated for it.
    const juce::int64 count = num_samples <= 0 ? length : num_samples;
    const juce::int64 dest_end = static_cast<juce::int64>(dest_start_sample) + count;
    const juce::int64 file_end = static_cast<juce::int64>(file_start_sample) + count;
    const bool inside = dest_start_sample >= 0 && file_start_sample >= 0 && file_end <= length &&
                        dest_end <= std::numeric_limits<int>::max();
    if (!check<ErrorCode::File::Corrupt>(inside, KV_SOURCE_LOCATION, m_file_name))
        return;

    if (dest_end > buffer.getNumSamples())
        buffer.setSize(KV::Data::KvStereoBuffer::ChannelCount, static_cast<int>(dest_end), true, true, false);
    if (count > 0)
        m_reader->read(&buffer, dest_start_sample, static_cast<int>(count), file_start_sample, true, true);
}
