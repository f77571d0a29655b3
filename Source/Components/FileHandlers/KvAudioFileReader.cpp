#include "Components/FileHandlers/KvAudioFileReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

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

std::uint32_t readBigEndian32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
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

// Whether JUCE's reader of an Apple Loops category chunk ("cate") stays
// inside the tags (the chunk body after its first 4 bytes). It walks them in
// steps of 50 or 118 bytes (and, after a zero byte, 0, 50, 118 or 168 more)
// and looks at three bytes at every step it reaches without checking that
// they are there. Every step it could take is followed, whatever the tags
// hold: false when one of them could end within the last two bytes.
bool cateTagWalkStaysInside(const std::vector<unsigned char>& tags)
{
    const auto n = static_cast<std::int64_t>(tags.size());
    std::vector<bool> reached(tags.size() + 1, false);
    std::vector<std::int64_t> pending{0};
    while (!pending.empty())
    {
        const std::int64_t position = pending.back();
        pending.pop_back();
        if (position >= n || reached[static_cast<std::size_t>(position)])
            continue;
        reached[static_cast<std::size_t>(position)] = true;
        if (position + 3 > n)
            return false;
        for (const std::int64_t step : {50, 118})
        {
            const std::int64_t next = position + step;
            pending.push_back(next);
            if (next < n && tags[static_cast<std::size_t>(next)] == 0)
                for (const std::int64_t extra : {50, 118, 168})
                    pending.push_back(next + extra);
        }
    }
    return true;
}

// Whether every chunk of a FORM/AIFF or AIFC file that JUCE's AIFF parser
// reads ends inside the file, and its marker ("MARK") and comment ("COMT")
// chunks have room for the entries they count (at least 8 bytes each). The
// parser trusts these: it allocates what an instrument chunk's size claims,
// and reads as many markers and comments as counted, past the chunk and the
// file, making metadata of each (a 40-byte file could make a quarter of a
// million entries). Other chunks, the sample data among them, may be cut off;
// the parser reads nothing after them. Other files pass.
bool aiffChunksFitFile(juce::InputStream& stream)
{
    const juce::int64 file_size = stream.getTotalLength();
    unsigned char header[12];
    if (file_size < 12 || !readAt(stream, 0, header, 12))
        return true;
    if (std::memcmp(header, "FORM", 4) != 0 ||
        (std::memcmp(header + 8, "AIFF", 4) != 0 && std::memcmp(header + 8, "AIFC", 4) != 0))
        return true;

    // The parser stops at the end the FORM chunk states.
    const juce::int64 form_end = std::min<juce::int64>(file_size, 8 + static_cast<juce::int64>(readBigEndian32(header + 4)));
    constexpr juce::int64 entry_bytes = 8;
    constexpr const char* parsed_chunks[] = {"FVER", "COMM", "MARK", "COMT", "INST", "basc", "cate"};
    juce::int64 position = 12;
    unsigned char chunk[8];
    while (position + 8 <= form_end)
    {
        if (!readAt(stream, position, chunk, 8))
            return false;
        const juce::int64 size = readBigEndian32(chunk + 4);
        const juce::int64 body = position + 8;
        const juce::int64 end = body + size;
        const bool parsed = std::any_of(std::begin(parsed_chunks), std::end(parsed_chunks),
                                        [&](const char* id) { return std::memcmp(chunk, id, 4) == 0; });
        if (end > file_size)
            return !parsed;
        if (std::memcmp(chunk, "MARK", 4) == 0 || std::memcmp(chunk, "COMT", 4) == 0)
        {
            if (size < 2 || !readAt(stream, body, chunk, 2))
                return false;
            const juce::int64 entries = static_cast<juce::int64>(chunk[0]) << 8 | chunk[1];
            if (entries * entry_bytes > size - 2)
                return false;
        }
        if (std::memcmp(chunk, "cate", 4) == 0)
        {
            std::vector<unsigned char> tags(static_cast<std::size_t>(std::max<juce::int64>(0, size - 4)));
            if (size < 4 ||
                (!tags.empty() && !readAt(stream, body + 4, tags.data(), static_cast<int>(tags.size()))) ||
                !cateTagWalkStaysInside(tags))
                return false;
        }
        position = end + (end & 1);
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
        if (stream != nullptr && riffChunksFitFile(*stream) && aiffChunksFitFile(*stream) && stream->setPosition(0))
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
    // FLAC and Ogg Vorbis readers take the length from the stream header,
    // which a damaged file can set to anything up to 2^36 frames; reading
    // such a file whole would size a buffer for all of them. No coding packs
    // more frames into a byte than this, so a longer claim is cut to what the
    // file could hold (frames past the real end still read as silence).
    m_reader->lengthInSamples = std::min(m_reader->lengthInSamples, file.getSize() * max_frames_per_byte);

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
