#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace KV::Test
{
// A block of test data with its checksum. A writer rewrites both; whoever
// finds the checksum not matching the data has seen a write torn by another
// thread.
class DataConsistencyChecker
{
public:
    static constexpr std::size_t value_count = 64;
    using Values = std::array<std::uint32_t, value_count>;

    DataConsistencyChecker();

    // New data from rand() and its checksum.
    void write();
    // Whether the data still matches its checksum.
    bool read() const;

    const Values& getValues() const noexcept { return m_values; }
    std::uint16_t getChecksum() const noexcept { return m_checksum; }

    // Changes one value but not the checksum, as a write cut short by another
    // thread leaves the block.
    void overwriteValue(std::size_t index, std::uint32_t value);

    // The data read as 128 little-endian 16-bit words: their 32-bit sum, folded
    // once; 0xFFFF when the folded low half is 0xFFFF, else its complement.
    static std::uint16_t computeChecksum(const Values& values) noexcept;

private:
    Values m_values{};
    std::uint16_t m_checksum = 0;
};
} // namespace KV::Test
