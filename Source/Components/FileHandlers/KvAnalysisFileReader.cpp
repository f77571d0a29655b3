/*
 * Loads a file of analysis records into a buffer. read() goes through the header in file order,
 * checks the record count against the bytes that are left, and then decodes the records in blocks
 * through decodeRecord(). They gather in a local buffer that is swapped in at the end, so until
 * then the caller's buffer keeps its old content.
 */
#include "Components/FileHandlers/KvAnalysisFileReader.h"

#include "Components/FileHandlers/KvAnalysisFileWriter.h"
#include "Components/FileHandlers/KvBinaryFormatCheck.h"

#include <bit>
#include <new>
#include <limits>
#include <vector>

using namespace KV::ErrorHandling;

namespace
{
// Least significant byte first, whatever the machine's own order: 10 27 00 00 gives 10000. The
// pointer moves on by four for the next field.
std::uint32_t get32(const std::uint8_t*& in)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | in[i];
    in += 4;
    return value;
}

std::int32_t getInt(const std::uint8_t*& in)
{
    return static_cast<std::int32_t>(get32(in));
}

float getFloat(const std::uint8_t*& in)
{
    return std::bit_cast<float>(get32(in));
}

// Eleven fields of four bytes, 44 in all. The order of the statements is the file layout, since
// each one advances the pointer.
KV::Data::KvAnalysisBlock decodeRecord(const std::uint8_t* in)
{
    KV::Data::KvAnalysisBlock record;
    record.block_start = getInt(in);
    record.outside_audio = *in; // the three bytes after the flag are not read
    in += 4;
    record.average_radius = getFloat(in);
    record.min_width_index = getInt(in);
    record.min_width = getFloat(in);
    record.max_half_width_index = getInt(in);
    record.max_half_width = getFloat(in);
    record.max_velocity_index = getInt(in);
    record.max_velocity = getFloat(in);
    record.min_land_index = getInt(in);
    record.min_land = getFloat(in);
    return record;
}
} // namespace

KvAnalysisFileReader::KvAnalysisFileReader(const juce::File& file)
    : m_filename(file.getFullPathName().toStdString()), m_stream(std::make_unique<juce::FileInputStream>(file))
{
    kvCheckFileFormat<ErrorCode::File::Open>(m_stream->openedOk(), KV_SOURCE_LOCATION, m_filename);
}

KvAnalysisFileReader::~KvAnalysisFileReader() = default;

void KvAnalysisFileReader::read(KV::Data::KvAnalysisBuffer& buffer)
{
    constexpr int record_bytes = KvAnalysisFileWriter::RecordBytes;
    // Rewinding lets read() be called again on the same object.
    m_stream->setPosition(0);
    kvReadMagicAndVersion<14>(*m_stream, "!BLK", KvAnalysisFileWriter::DefaultVersion, m_filename);

    const std::int64_t total = m_stream->getTotalLength();
    kvCheckFileFormat<ErrorCode::File::Corrupt>(total >= KvAnalysisFileWriter::HeaderBytes, KV_SOURCE_LOCATION,
                                                m_filename);
    m_stream->readDouble(); // the caller's value is not kept
    const std::int64_t count = m_stream->readInt64();
    const std::int64_t remaining = total - m_stream->getPosition();
    // Dividing the remaining bytes avoids an overflow that multiplying a huge count could cause.
    // The int limit is there for the cast in the allocation below.
    kvCheckFileFormat<ErrorCode::File::Corrupt>(count >= 0 && count <= std::numeric_limits<int>::max() &&
                                                    count <= remaining / record_bytes,
                                                KV_SOURCE_LOCATION, m_filename);

    KV::Data::KvAnalysisBuffer records;
    records.ensureStorageAllocated(static_cast<int>(count));
    // JUCE's array carries on without storage when it cannot allocate, and
    // the first record added would be written through a null pointer.
    if (count > 0 && records.data() == nullptr)
        throw std::bad_alloc();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(record_bytes) * 1024);
    for (std::int64_t start = 0; start < count; start += 1024)
    {
        // The last block may be shorter: 2500 records are read as 1024, 1024 and 452.
        const int block = static_cast<int>(std::min<std::int64_t>(1024, count - start));
        const int size = block * record_bytes;
        kvCheckFileFormat<ErrorCode::File::Corrupt>(m_stream->read(bytes.data(), size) == size, KV_SOURCE_LOCATION,
                                                    m_filename);
        for (int i = 0; i < block; ++i)
            records.add(decodeRecord(bytes.data() + static_cast<std::size_t>(i) * record_bytes));
    }
    buffer.swapWith(records);
}
