#include "Components/FileHandlers/KvAudioFileReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Components/FileHandlers/KvDecodedFrameCount.h"
#include "Components/FileHandlers/KvFFmpegAudioFormat.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectFileErrors.h"
#include "Components/ProjectData/Sides/KvSide.h"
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

// What the chunk walk before JUCE's parser learnt of a WAV or AIFF file.
struct AudioChunkSurvey
{
    // The first byte of the sample data; -1 when there is none.
    juce::int64 data_start = -1;
    // Cue entries stated, by kind: cue points (AIFF: markers), then the
    // labels, notes and labelled texts of "LIST adtl" chunks.
    static constexpr const char* list_kinds[3] = {"labl", "note", "ltxt"};
    std::array<juce::int64, 4> cue_entries{};

    juce::int64 mostCueEntriesOfOneKind() const { return *std::max_element(cue_entries.begin(), cue_entries.end()); }
};

bool readAt(juce::InputStream& stream, juce::int64 position, unsigned char* bytes, int count)
{
    return stream.setPosition(position) && stream.read(bytes, count) == count;
}

// Whether every chunk of a RIFF/WAVE file (and every sub-chunk of its
// "LIST adtl" chunks) that JUCE's WAV parser reads ends inside the file. The
// parser trusts these sizes: a chunk running past the end makes it allocate
// what the size claims or loop for ever at the end of the file. Only the
// sample data may be cut off (its length is limited to what is present), and
// the pad byte after the last chunk may be missing, as common tools accept.
// The parser stops at the end the RIFF header states, so what follows it (an
// ID3 tag, for one) is not walked. Notes where the sample data starts and the
// cue entries stated. Other files pass.
bool surveyRiffChunks(juce::InputStream& stream, AudioChunkSurvey& survey)
{
    const juce::int64 file_size = stream.getTotalLength();
    unsigned char header[12];
    if (file_size < 12 || !readAt(stream, 0, header, 12))
        return true;
    const bool rf64 = std::memcmp(header, "RF64", 4) == 0;
    if ((std::memcmp(header, "RIFF", 4) != 0 && !rf64) || std::memcmp(header + 8, "WAVE", 4) != 0)
        return true;

    // An RF64 file states its size elsewhere; its sample data ends the walk.
    const juce::int64 walk_end =
        rf64 ? file_size : std::min<juce::int64>(file_size, 8 + static_cast<juce::int64>(readLittleEndian32(header + 4)));
    juce::int64 position = 12;
    unsigned char chunk[12];
    // A header cut off by the end of the file reads as zeros: the parser stops there.
    while (position < walk_end && position + 8 <= file_size)
    {
        if (!readAt(stream, position, chunk, 8))
            return false;
        const juce::int64 size = readLittleEndian32(chunk + 4);
        const juce::int64 body = position + 8;
        const juce::int64 end = body + size + (size & 1);
        if (std::memcmp(chunk, "data", 4) == 0)
        {
            survey.data_start = body;
            if (rf64 || end > file_size)
                return true; // nothing after cut-off (or RF64-sized) sample data is parsed
        }
        if (body + size > file_size)
            return false;
        unsigned char count[4];
        if (std::memcmp(chunk, "cue ", 4) == 0 && size >= 4 && readAt(stream, body, count, 4))
        {
            // The parser reads as many cue points as the chunk holds, at most the count.
            survey.cue_entries[0] += std::min<juce::int64>(readLittleEndian32(count), (size - 4) / 24);
        }
        if (std::memcmp(chunk, "LIST", 4) == 0 && size >= 4 && readAt(stream, body, chunk, 4) &&
            std::memcmp(chunk, "adtl", 4) == 0)
        {
            juce::int64 sub = body + 4;
            for (; sub + 8 <= end && sub + 8 <= file_size;)
            {
                if (!readAt(stream, sub, chunk, 8))
                    return false;
                const juce::int64 sub_size = readLittleEndian32(chunk + 4);
                sub += 8 + sub_size + (sub_size & 1);
                if (sub > end)
                    return false;
                // Labels, notes and labelled texts each become cue metadata.
                for (size_t kind = 0; kind < 3; ++kind)
                    if (std::memcmp(chunk, AudioChunkSurvey::list_kinds[kind], 4) == 0)
                        ++survey.cue_entries[kind + 1];
            }
            // Past the end of the file (a missing pad byte) the parser would
            // read the next sub-chunk header for ever.
            if (sub < end && end > file_size)
                return false;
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
// the parser reads nothing after them. Notes where the sample data starts and
// the markers stated. Other files pass.
bool surveyAiffChunks(juce::InputStream& stream, AudioChunkSurvey& survey)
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
        if (std::memcmp(chunk, "SSND", 4) == 0)
        {
            // The parser takes the data offset as a signed number; unreadable, as 0.
            unsigned char offset[4] = {};
            if (!readAt(stream, body, offset, 4))
                std::memset(offset, 0, sizeof(offset));
            survey.data_start = body + 8 + static_cast<std::int32_t>(readBigEndian32(offset));
        }
        if (end > file_size)
            return !parsed;
        const bool markers = std::memcmp(chunk, "MARK", 4) == 0;
        if (markers || std::memcmp(chunk, "COMT", 4) == 0)
        {
            if (size < 2 || !readAt(stream, body, chunk, 2))
                return false;
            const juce::int64 entries = static_cast<juce::int64>(chunk[0]) << 8 | chunk[1];
            if (entries * entry_bytes > size - 2)
                return false;
            if (markers)
                survey.cue_entries[0] += entries;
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

// A stream read through to another that its owner keeps: the framework's
// reader owns the stream it is given.
class BorrowedStream : public juce::InputStream
{
public:
    explicit BorrowedStream(juce::InputStream& source) : m_source(source) {}
    juce::int64 getTotalLength() override { return m_source.getTotalLength(); }
    bool isExhausted() override { return m_source.isExhausted(); }
    int read(void* target, int bytes) override { return m_source.read(target, bytes); }
    juce::int64 getPosition() override { return m_source.getPosition(); }
    bool setPosition(juce::int64 position) override { return m_source.setPosition(position); }

private:
    juce::InputStream& m_source;
};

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
    open(file, file.existsAsFile() ? file.createInputStream() : nullptr);
}

KvAudioFileReader::KvAudioFileReader(const juce::File& file, juce::InputStream& source)
    : m_file_name(file.getFullPathName().toStdString())
{
    open(file, file.existsAsFile() ? std::make_unique<BorrowedStream>(source) : nullptr);
}

void KvAudioFileReader::open(const juce::File& file, std::unique_ptr<juce::InputStream> stream)
{
    m_format_manager.registerBasicFormats();
    m_format_manager.registerFormat(new KV::FileHandling::KvFFmpegAudioFormat(), false);

    // By content: every registered format gets the stream in turn. The
    // chunks are walked first, so that nothing JUCE's parsers would trust
    // blindly reaches them, and the header is parsed once.
    AudioChunkSurvey survey;
    if (stream == nullptr || !surveyRiffChunks(*stream, survey) || !surveyAiffChunks(*stream, survey))
        return;
    // Each cue entry becomes several metadata values, parsed again whenever a
    // track reads the file: a flood of them would take minutes and gigabytes
    // before one could be refused. A file marks no more tracks than a side holds.
    m_cue_entries = survey.mostCueEntriesOfOneKind();
    if (m_cue_entries > KV::Data::KvSide::max_track_count || !stream->setPosition(0))
        return;
    m_reader.reset(m_format_manager.createReaderFor(std::move(stream)));
    if (m_reader != nullptr && !hasPlausibleFormat(*m_reader))
        m_reader.reset();
    if (m_reader == nullptr)
        return;
    m_status = 0;
    m_header_length = m_reader->lengthInSamples;
    limitToDataPresent(file.getSize(), survey.data_start);
    checkStatedLength(file);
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

void KvAudioFileReader::limitToDataPresent(juce::int64 file_size, juce::int64 data_start)
{
    // WAV and AIFF readers take the length from the data chunk's header; a
    // cut-off file would read as silence past its end. The frames really
    // present end with the file. (Both codings have whole bytes per sample.)
    const juce::String format = m_reader->getFormatName();
    if (format != juce::WavAudioFormat().getFormatName() && format != juce::AiffAudioFormat().getFormatName())
        return;
    const juce::int64 frame_bytes = static_cast<juce::int64>(m_reader->numChannels) * (m_reader->bitsPerSample / 8);
    const juce::int64 present = data_start < 0 ? 0 : std::max<juce::int64>(0, file_size - data_start) / frame_bytes;
    m_reader->lengthInSamples = std::min(m_reader->lengthInSamples, present);
}

void KvAudioFileReader::checkStatedLength(const juce::File& file)
{
    // FLAC and Ogg Vorbis readers take the length from the stream header,
    // which may state up to 2^32 - 1 frames whatever the file holds, and
    // deliver silence past the real end. The frames are counted by decoding
    // (a claim no coding could fit into the file is not even decoded).
    const juce::String format = m_reader->getFormatName();
    const bool flac = format == juce::FlacAudioFormat().getFormatName();
    if (!flac && format != juce::OggVorbisAudioFormat().getFormatName())
        return;
    m_stated_length = m_reader->lengthInSamples;
    juce::int64 present = 0;
    if (m_stated_length <= file.getSize() * max_frames_per_byte)
        if (const std::unique_ptr<juce::InputStream> stream = file.createInputStream(); stream != nullptr)
            present = flac ? KV::FileHandling::KvDecodedFrameCount::countFlacFrames(*stream, m_stated_length)
                           : KV::FileHandling::KvDecodedFrameCount::countVorbisFrames(*stream, m_stated_length);
    // Only what is there is offered; read() refuses a file that falls short.
    m_reader->lengthInSamples = std::min(m_stated_length, present);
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
    if (m_reader->lengthInSamples < m_stated_length)
        KV::FileHandling::ProjectFileErrors::raise<ErrorCode::File::Corrupt>(
            KV_SOURCE_LOCATION,
            "The file states " + std::to_string(m_stated_length) + " frames but holds " +
                std::to_string(m_reader->lengthInSamples) + ".",
            m_file_name);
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
