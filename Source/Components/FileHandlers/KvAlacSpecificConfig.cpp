/*
 * Converts the ALAC configuration to and from its 24-byte big-endian record. toBytes() and
 * fromBytes() go through the fields in the same order and widths, 4 + 6 + 2 + 4 + 4 + 4 bytes, so
 * a change to one needs the same change in the other.
 */
#include "Components/FileHandlers/KvAlacSpecificConfig.h"

namespace KV::FileHandlers
{
namespace
{
// Moves the caller's pointer on, so successive calls fill adjacent fields; 4096 in four bytes
// becomes 00 00 10 00.
void putBigEndian(std::uint8_t*& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        *out++ = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t getBigEndian(const std::uint8_t*& in, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | *in++;
    return value;
}
} // namespace

KvAlacSpecificConfig::Bytes KvAlacSpecificConfig::toBytes() const
{
    Bytes bytes{};
    std::uint8_t* out = bytes.data();
    putBigEndian(out, frame_length, 4);
    for (std::uint8_t value : {compatible_version, bit_depth, pb, mb, kb, num_channels})
        *out++ = value;
    putBigEndian(out, max_run, 2);
    putBigEndian(out, max_frame_bytes, 4);
    putBigEndian(out, avg_bit_rate, 4);
    putBigEndian(out, sample_rate, 4);
    return bytes;
}

// Reads 24 bytes without a length and takes any values; the caller checks both.
KvAlacSpecificConfig KvAlacSpecificConfig::fromBytes(const std::uint8_t* bytes)
{
    KvAlacSpecificConfig config;
    const std::uint8_t* in = bytes;
    config.frame_length = getBigEndian(in, 4);
    config.compatible_version = *in++;
    config.bit_depth = *in++;
    config.pb = *in++;
    config.mb = *in++;
    config.kb = *in++;
    config.num_channels = *in++;
    config.max_run = static_cast<std::uint16_t>(getBigEndian(in, 2));
    config.max_frame_bytes = getBigEndian(in, 4);
    config.avg_bit_rate = getBigEndian(in, 4);
    config.sample_rate = getBigEndian(in, 4);
    return config;
}
} // namespace KV::FileHandlers
