/*
 * Turns a groove buffer into a file: write() checks the format flags, converts the groove to the
 * layout they ask for, and sends the header and then the payload through one output stream. The
 * header has to go first, because the payload methods append at the stream's current position and
 * rely on the same count and scale. They reach the bytes through stream(), which opens an output
 * when none is held. It is the commit in write() that puts the result under its real name.
 */
#include "Components/FileHandlers/KvGrooveFileWriter.h"

#include "Components/FileHandlers/KvBinaryFormatCheck.h"
#include "Components/FileHandlers/KvLosslessAudioFormat.h"
#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "SignalProcessing/Common/KvEquidistantGrooveBuffer.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include "SignalProcessing/Common/KvLegacyGrooveBuffer.h"
#include "Utilities/KvAssertUtils.h"

#include <bit>
#include <vector>

namespace
{

// Shifting the bits fixes the byte order whatever the host's is. 1.0 is 0x3FF0000000000000, so six
// zero bytes go out first, then F0 and 3F.
void putLittleEndian(double value, std::uint8_t* out)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}
} // namespace

KvGrooveFileWriter::KvGrooveFileWriter(const juce::File& file)
    : m_file(file), m_filename(file.getFullPathName().toStdString()), m_output(std::make_unique<KvSafeFileWriter>(file))
{
}

KvGrooveFileWriter::~KvGrooveFileWriter() = default;

// Opens on demand, so one object can write again after write() has released its output. A
// reference from here dies with m_output and must be fetched again after a reset.
juce::OutputStream& KvGrooveFileWriter::stream()
{
    if (m_output == nullptr)
        m_output = std::make_unique<KvSafeFileWriter>(m_file);
    return m_output->getStream();
}

void KvGrooveFileWriter::write(const KV::Data::KvGrooveBuffer& groove, const KvGrooveDataFormatFlags flags)
{
    using Flag = KvGrooveDataFormatFlag;
    if (flags.test(Flag::GrooveLegacy))
    {
        if (!flags.test(Flag::PayloadRaw) && !flags.test(Flag::PayloadCompressionLAF))
            raiseFormatNotSupported();
        const KV::Data::KvLegacyGrooveBuffer legacy(groove);
        // An empty groove has no first frame to scale by.
        const KvGrooveHeaderData header{flags.value(), groove.sample_rate, legacy.getNumSamples(),
                                        legacy.getNumSamples() > 0 ? legacy.getSample(1, 0) : 1.0};
        writeHeader(header);
        if (flags.test(Flag::PayloadRaw))
            writeRaw(legacy, header);
        else
            writeCompressed(legacy, header);
    }
    else if (flags.test(Flag::GrooveEquidistant))
    {
        if (!flags.test(Flag::PayloadRaw))
            raiseFormatNotSupported();
        const KV::Data::KvEquidistantGrooveBuffer equidistant(groove);
        const KvGrooveHeaderData header{flags.value(), groove.sample_rate, equidistant.getNumSamples(),
                                        equidistant.getNumSamples() > 0 ? equidistant.getSample(1, 0) : 1.0};
        writeHeader(header);
        writeRawEquidistant(equidistant, header);
    }
    else
    {
        raiseFormatNotSupported();
    }
    // Flushes, checks the stream and the size, and only then takes the name.
    m_output->commit();
    // The next write() gets a new temporary file from stream(). When something above throws, this
    // is skipped, and writeHeader() drops the leftover if bytes have gone into it.
    m_output.reset();
}

void KvGrooveFileWriter::writeHeader(const KvGrooveHeaderData& header)
{
    // Starting again means a fresh temporary file: nothing of an earlier
    // attempt stays behind the new header.
    if (m_output != nullptr && m_output->getStream().getPosition() != 0)
        m_output.reset();
    juce::OutputStream& out = stream();
    // The sizes 4 + 4 + 8 + 8 + 8 + 8 add up to the 40 of HeaderBytes.
    out.write("!GRV", 4);
    out.writeInt(static_cast<int>(kvFileFormatVersion<15>(KvGrooveHeaderData::DefaultVersion)));
    out.writeInt64(static_cast<juce::int64>(header.format_flags));
    out.writeDouble(header.sample_rate);
    out.writeInt64(header.sample_count);
    out.writeDouble(header.scale);
}

void KvGrooveFileWriter::writeRaw(const KV::Data::KvLegacyGrooveBuffer& legacy, const KvGrooveHeaderData& header)
{
    writeRawFrames(legacy, header);
}

void KvGrooveFileWriter::writeRawEquidistant(const KV::Data::KvEquidistantGrooveBuffer& equidistant,
                                             const KvGrooveHeaderData& header)
{
    writeRawFrames(equidistant, header);
}

// Frames of all channels interleaved as doubles, the two edge channels
// divided by the scale, staged in blocks of 4096 frames.
void KvGrooveFileWriter::writeRawFrames(const juce::AudioBuffer<double>& frames, const KvGrooveHeaderData& header)
{
    const int channels = frames.getNumChannels();
    // Taking the smaller count keeps getSample() inside the buffer and an oversized count out of
    // the cast to int.
    const int count = static_cast<int>(std::min<std::int64_t>(header.sample_count, frames.getNumSamples()));
    KV_ASSERT(count == header.sample_count);
    const std::size_t frame_bytes = static_cast<std::size_t>(channels) * 8;
    std::vector<std::uint8_t> block(frame_bytes * GrooveFileFramesPerBlock);
    juce::OutputStream& out = stream();
    for (int start = 0; start < count; start += GrooveFileFramesPerBlock)
    {
        // 10000 frames make blocks of 4096, 4096 and 1808; the last sends just the filled part of
        // the buffer.
        const int block_frames = std::min(GrooveFileFramesPerBlock, count - start);
        std::uint8_t* position = block.data();
        for (int i = start; i < start + block_frames; ++i)
            for (int channel = 0; channel < channels; ++channel, position += 8)
            {
                const double value = frames.getSample(channel, i);
                // write() takes the scale from channel 1 of frame 0, so that value is stored as
                // 1.0 when it is finite and not zero.
                putLittleEndian(channel < 2 ? value / header.scale : value, position);
            }
        out.write(block.data(), frame_bytes * static_cast<std::size_t>(block_frames));
    }
}

// The lossless stream starts right behind the groove header and carries its own frame count and
// scale, so header.scale is not applied to the samples.
void KvGrooveFileWriter::writeCompressed(const KV::Data::KvLegacyGrooveBuffer& legacy, const KvGrooveHeaderData& header)
{
    KvLosslessAudioFormat format;
    std::unique_ptr<KvLosslessAudioFormat::Writer> writer(
        format.createWriterFor(&stream(), header.sample_rate, 2, 32));
    KV_ASSERT(writer != nullptr && writer->isOk());
    // A null writer, as for a sample rate createWriterFor() does not list, also ends as a write
    // error. The count is compared with the buffer before it is cast to int.
    const bool complete = writer != nullptr && header.sample_count <= legacy.getNumSamples() &&
                          writer->write(legacy, static_cast<int>(header.sample_count)) == header.sample_count;
    kvCheckFileFormat<KV::ErrorHandling::ErrorCode::File::Write>(complete, KV_SOURCE_LOCATION, m_filename);
}

void KvGrooveFileWriter::raiseFormatNotSupported() const
{
    kvRaiseFileFormatError<KV::ErrorHandling::ErrorCode::File::FormatNotSupported>(KV_SOURCE_LOCATION,
                                                                                   std::string("Unknown"));
}
