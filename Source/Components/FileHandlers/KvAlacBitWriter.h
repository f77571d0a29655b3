#pragma once

#include <cstddef>
#include <cstdint>

namespace KV::FileHandlers
{
// Writes bits most significant first into a caller's buffer of fixed size.
// A write that would pass the end sets the overflow mark and writes nothing.
class KvAlacBitWriter
{
public:
    KvAlacBitWriter(std::uint8_t* buffer, std::size_t capacity) : m_buffer(buffer), m_capacity_bits(capacity * 8) {}

    // Up to 32 bits of value, the low `count` bits.
    void write(std::uint32_t value, int count)
    {
        if (m_overflow || m_position + static_cast<std::size_t>(count) > m_capacity_bits)
        {
            m_overflow = true;
            return;
        }
        const std::uint64_t mask = count >= 32 ? 0xFFFFFFFFull : ((1ull << count) - 1);
        m_accumulator = (m_accumulator << count) | (value & mask);
        m_pending += count;
        m_position += static_cast<std::size_t>(count);
        while (m_pending >= 8)
        {
            m_pending -= 8;
            m_buffer[m_bytes++] = static_cast<std::uint8_t>(m_accumulator >> m_pending);
        }
    }

    // Writes out a last partial byte, padded with zero bits.
    void flush()
    {
        if (m_pending > 0)
        {
            m_buffer[m_bytes++] = static_cast<std::uint8_t>(m_accumulator << (8 - m_pending));
            m_pending = 0;
        }
    }

    bool overflowed() const noexcept { return m_overflow; }
    std::size_t bitPosition() const noexcept { return m_position; }
    // Bytes used; valid after flush().
    std::size_t byteCount() const noexcept { return m_bytes; }

private:
    std::uint8_t* m_buffer;
    std::size_t m_capacity_bits;
    std::size_t m_position = 0;
    std::size_t m_bytes = 0;
    std::uint64_t m_accumulator = 0;
    int m_pending = 0;
    bool m_overflow = false;
};
} // namespace KV::FileHandlers
