/*
 * Keeps a block of random values together with a 16-bit checksum, so that a block changed without
 * its checksum can be detected. The constructor fills the block through write(), and read()
 * recomputes the sum and compares. Nothing here synchronises, so callers must provide the locking.
 */
#include "Components/ProjectHandling/Lock/test/DataConsistencyChecker.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace KV::Test
{
DataConsistencyChecker::DataConsistencyChecker()
{
    write();
}

void DataConsistencyChecker::write()
{
    for (auto& value : m_values)
        value = static_cast<std::uint32_t>(std::rand());
    // Stored after the values, so a reader let in during the loop above would normally find a
    // mismatch.
    m_checksum = computeChecksum(m_values);
}

bool DataConsistencyChecker::read() const
{
    return computeChecksum(m_values) == m_checksum;
}

void DataConsistencyChecker::overwriteValue(std::size_t index, std::uint32_t value)
{
    if (index >= value_count)
        throw std::out_of_range("DataConsistencyChecker::overwriteValue: index out of range");
    m_values[index] = value;
}

std::uint16_t DataConsistencyChecker::computeChecksum(const Values& values) noexcept
{
    std::array<unsigned char, sizeof(Values)> bytes{};
    std::memcpy(bytes.data(), values.data(), bytes.size());

    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        sum += static_cast<std::uint32_t>(bytes[i]) | (static_cast<std::uint32_t>(bytes[i + 1]) << 8);

    // Adds the carries above bit 15 back into the low half: a sum of 0x12345 becomes 0x12346,
    // whose low half 0x2346 gives the complement 0xDCB9.
    const std::uint32_t folded = sum + (sum >> 16);
    if ((folded & 0xFFFFu) == 0xFFFFu)
        return 0xFFFF;
    return static_cast<std::uint16_t>(~folded & 0xFFFFu);
}
} // namespace KV::Test
