/*
 * Loads a groove file into a two-channel buffer of doubles. The constructor only opens the file;
 * read() then goes through header, format flags, frame count and payload in that order, each step
 * relying on the stream position left by the one before. The payload is either raw frames or an
 * embedded lossless stream. The frame count is compared with the bytes left before a buffer is
 * sized from it, and a mismatch is reported as a corrupt file.
 */
#include "Components/FileHandlers/KvGrooveFileReader.h"

#include "Components/FileHandlers/KvBinaryFormatCheck.h"
#include "Components/FileHandlers/KvGrooveDataFormatFlags.h"
#include "Components/FileHandlers/KvLosslessAudioFormat.h"
#include "SignalProcessing/Common/KvLegacyGrooveBuffer.h"

#include <bit>
#include <limits>
#include <vector>

using namespace KV::ErrorHandling;

namespace
{
// One frame is a left and a right double, 2 x 8 bytes.
constexpr int FrameBytes = 16;

// Builds the value from the highest byte down, so the result does not depend on the byte order of
// the machine. Six zero bytes followed by F0 3F give 0x3FF0000000000000, which is 1.0.
double getLittleEndianDouble(const std::uint8_t* in)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | in[i];
    return std::bit_cast<double>(bits);
}
} // namespace

KvGrooveFileReader::KvGrooveFileReader(const juce::File& file)
    : m_filename(file.getFullPathName().toStdString()), m_stream(std::make_unique<juce::FileInputStream>(file))
{
    kvCheckFileFormat<ErrorCode::File::Open>(m_stream->openedOk(), KV_SOURCE_LOCATION, m_filename);
}

KvGrooveFileReader::~KvGrooveFileReader() = default;

// Counts from the current position, so the result shrinks as header and payload are read.
std::int64_t KvGrooveFileReader::remainingBytes() const
{
    return m_stream->getTotalLength() - m_stream->getPosition();
}

void KvGrooveFileReader::read(KV::Data::KvLegacyGrooveBuffer& buffer)
{
    using Flag = KvGrooveDataFormatFlag;
    // Rewinding lets read() be called more than once on the same reader.
    m_stream->setPosition(0);
    const KvGrooveHeaderData header = readHeader();
    const KvGrooveDataFormatFlags flags(header.format_flags);
    const bool compressed = flags.test(Flag::PayloadCompressionLAF);
    // The legacy groove bit is required together with a payload bit. If both payload bits are set,
    // the compressed path is taken.
    if (!flags.test(Flag::GrooveLegacy) || (!compressed && !flags.test(Flag::PayloadRaw)))
        kvRaiseFileFormatError<ErrorCode::File::FormatNotSupported>(KV_SOURCE_LOCATION, std::string("Unknown"));

    // The frame count sizes the buffer: it must fit and the file must hold it.
    const std::int64_t remaining = remainingBytes();
    // Has to be worked out right after the header, while the stream stands at the payload. For raw
    // data, 1600 remaining bytes allow at most 100 frames.
    const std::int64_t most_frames = compressed ? KvLosslessAudioFormat::getMaximumFrameCount(remaining)
                                                : remaining / FrameBytes;
    kvCheckFileFormat<ErrorCode::File::Corrupt>(header.sample_count >= 0 &&
                                                    header.sample_count <= std::numeric_limits<int>::max() &&
                                                    header.sample_count <= most_frames,
                                                KV_SOURCE_LOCATION, m_filename);

    KV::Data::KvLegacyGrooveBuffer frames(static_cast<int>(header.sample_count));
    if (compressed)
        readPayloadCompressionLAF(header, frames);
    else
        readPayloadRaw(header, frames);
    // The caller's buffer is replaced only here, after the payload has been read in full.
    buffer = std::move(frames);
}

KvGrooveHeaderData KvGrooveFileReader::readHeader()
{
    kvReadMagicAndVersion<15>(*m_stream, "!GRV", KvGrooveHeaderData::DefaultVersion, m_filename);
    // Checked up front because JUCE's read functions return zero when the data runs out, which
    // would pass for real header values. The fields below have to be read in exactly this order.
    kvCheckFileFormat<ErrorCode::File::Corrupt>(remainingBytes() >= KvGrooveHeaderData::HeaderBytes - 8,
                                                KV_SOURCE_LOCATION, m_filename);
    KvGrooveHeaderData header;
    header.format_flags = static_cast<std::uint64_t>(m_stream->readInt64());
    header.sample_rate = m_stream->readDouble();
    header.sample_count = m_stream->readInt64();
    header.scale = m_stream->readDouble();
    return header;
}

void KvGrooveFileReader::readPayloadRaw(const KvGrooveHeaderData& header, KV::Data::KvLegacyGrooveBuffer& buffer)
{
    const int count = buffer.getNumSamples();
    kvCheckFileFormat<ErrorCode::File::Corrupt>(header.sample_count == count &&
                                                    header.sample_count <= remainingBytes() / FrameBytes,
                                                KV_SOURCE_LOCATION, m_filename);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(FrameBytes) * GrooveFileFramesPerBlock);
    double* left = buffer.getWritePointer(0);
    double* right = buffer.getWritePointer(1);
    for (int start = 0; start < count; start += GrooveFileFramesPerBlock)
    {
        // The last block may be shorter: 10000 frames are read as 4096, 4096 and 1808.
        const int frames = std::min(GrooveFileFramesPerBlock, count - start);
        const int bytes = frames * FrameBytes;
        kvCheckFileFormat<ErrorCode::File::Corrupt>(m_stream->read(block.data(), bytes) == bytes, KV_SOURCE_LOCATION,
                                                    m_filename);
        for (int i = 0; i < frames; ++i)
        {
            // The stored values are multiplied by the header's scale; the right channel follows 8
            // bytes after the left.
            left[start + i] = header.scale * getLittleEndianDouble(block.data() + i * FrameBytes);
            right[start + i] = header.scale * getLittleEndianDouble(block.data() + i * FrameBytes + 8);
        }
    }
}

void KvGrooveFileReader::readPayloadCompressionLAF(const KvGrooveHeaderData& header,
                                                   KV::Data::KvLegacyGrooveBuffer& buffer)
{
    KvLosslessAudioFormat format;
    // No reader means the file holds no lossless stream there: a damaged
    // file, refused as corrupt below like any other.
    std::unique_ptr<KvLosslessAudioFormat::Reader> reader(format.createReaderFor(m_stream.get()));
    // The stream must announce and deliver exactly the header's frames.
    const bool announced = reader != nullptr && reader->getSampleCount() == header.sample_count;
    // -1 stands for a missing reader or a wrong announced length. It can never equal the header's
    // count, which read() has found to be at least 0, so the one check below covers these cases
    // and a short read.
    const int frames = announced ? reader->read(buffer) : -1;
    kvCheckFileFormat<ErrorCode::File::Corrupt>(frames == header.sample_count &&
                                                    buffer.getNumSamples() == header.sample_count,
                                                KV_SOURCE_LOCATION, m_filename);
}
