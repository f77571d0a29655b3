/*
 * Serialises a buffer of analysis records into one binary file: a header first, then the records
 * packed into a byte block and written in batches. The put helpers share one moving output
 * pointer, so the order of calls in encodeRecord is the file layout. The constructor opens the
 * first output, and each completed write closes its own.
 */
#include "Components/FileHandlers/KvAnalysisFileWriter.h"

#include "Components/FileHandlers/KvBinaryFormatCheck.h"
#include "Infrastructure/Common/KvSafeFileWriter.h"

#include <bit>
#include <vector>

namespace
{
constexpr int RecordsPerBlock = 1024;

// Advances the caller's pointer by four bytes; 0x01020304 is stored as 04 03 02 01 whatever the
// host's byte order.
void put32(std::uint32_t value, std::uint8_t*& out)
{
    for (int i = 0; i < 4; ++i)
        *out++ = static_cast<std::uint8_t>(value >> (8 * i));
}

void putInt(std::int32_t value, std::uint8_t*& out)
{
    put32(static_cast<std::uint32_t>(value), out);
}

void putFloat(float value, std::uint8_t*& out)
{
    put32(std::bit_cast<std::uint32_t>(value), out);
}

// Field by field, little-endian; the three unused bytes are written as 0.
void encodeRecord(const KV::Data::KvAnalysisBlock& record, std::uint8_t* out)
{
    putInt(record.block_start, out);
    put32(record.outside_audio != 0 ? 1u : 0u, out);
    putFloat(record.average_radius, out);
    putInt(record.min_width_index, out);
    putFloat(record.min_width, out);
    putInt(record.max_half_width_index, out);
    putFloat(record.max_half_width, out);
    putInt(record.max_velocity_index, out);
    putFloat(record.max_velocity, out);
    putInt(record.min_land_index, out);
    putFloat(record.min_land, out);
}
} // namespace

KvAnalysisFileWriter::KvAnalysisFileWriter(const juce::File& file)
    : m_file(file), m_filename(file.getFullPathName().toStdString()), m_output(std::make_unique<KvSafeFileWriter>(file))
{
}

KvAnalysisFileWriter::~KvAnalysisFileWriter() = default;

void KvAnalysisFileWriter::write(const KV::Data::KvAnalysisBuffer& buffer, double value)
{
    // Each write is a whole file of its own.
    if (m_output == nullptr)
        m_output = std::make_unique<KvSafeFileWriter>(m_file);
    juce::OutputStream& out = m_output->getStream();
    // JUCE writes these numbers little-endian too, making 4 + 4 + 8 + 8 = 24 header bytes.
    out.write("!BLK", 4);
    out.writeInt(static_cast<int>(kvFileFormatVersion<14>(DefaultVersion)));
    out.writeDouble(value);
    out.writeInt64(buffer.size());

    std::vector<std::uint8_t> block(static_cast<std::size_t>(RecordBytes) * RecordsPerBlock);
    for (int start = 0; start < buffer.size(); start += RecordsPerBlock)
    {
        // The last batch may be short: 2500 records go out as 1024, 1024 and 452. An empty buffer
        // leaves just the header.
        const int records = std::min(RecordsPerBlock, buffer.size() - start);
        for (int i = 0; i < records; ++i)
            encodeRecord(buffer.getReference(start + i), block.data() + static_cast<std::size_t>(i) * RecordBytes);
        out.write(block.data(), static_cast<std::size_t>(records) * RecordBytes);
    }
    m_output->commit();
    // Clearing the pointer makes the next call open a fresh output.
    m_output.reset();
}
