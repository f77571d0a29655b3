#pragma once

#include <array>
#include <cstdint>

namespace KV::FileHandlers
{
// The 24-byte ALAC configuration record ("magic cookie"), big-endian on disk.
struct KvAlacSpecificConfig
{
    static constexpr int SizeInBytes = 24;
    // The only sample size our packet coder writes and reads.
    static constexpr int BitsPerSample = 32;
    using Bytes = std::array<std::uint8_t, SizeInBytes>;

    std::uint32_t frame_length = 4096;
    std::uint8_t compatible_version = 0;
    std::uint8_t bit_depth = 32;
    std::uint8_t pb = 40; // rice history multiplier
    std::uint8_t mb = 10; // rice initial history
    std::uint8_t kb = 14; // rice parameter limit
    std::uint8_t num_channels = 2;
    std::uint16_t max_run = 255;
    std::uint32_t max_frame_bytes = 0;
    std::uint32_t avg_bit_rate = 0;
    std::uint32_t sample_rate = 0;

    Bytes toBytes() const;
    static KvAlacSpecificConfig fromBytes(const std::uint8_t* bytes);
};
} // namespace KV::FileHandlers
