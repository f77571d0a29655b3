#pragma once

#include <cstddef>
#include <cstdint>

namespace KV::FileHandlers
{
// Reads bits most significant first from a buffer; never reads past its end.
class KvAlacBitReader
{
public:
    KvAlacBitReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size_bits(size * 8) {}

    std::size_t bitsLeft() const noexcept { return m_size_bits - m_position; }

    // Up to 32 bits; the caller checks bitsLeft() first.
    std::uint32_t read(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count && m_position < m_size_bits; ++i, ++m_position)
            value = (value << 1) | ((m_data[m_position >> 3] >> (7 - (m_position & 7))) & 1u);
        return value;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size_bits;
    std::size_t m_position = 0;
};
} // namespace KV::FileHandlers
