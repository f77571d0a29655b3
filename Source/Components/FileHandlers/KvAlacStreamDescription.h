#pragma once

#include <cstdint>

namespace KV::FileHandlers
{
// Describes one side of the ALAC coder: the interleaved PCM it is given, or the
// packets it makes. Field order as the codec's own description record.
struct KvAlacStreamDescription
{
    static constexpr std::uint32_t FormatLinearPcm = 0x6C70636D; // 'lpcm'
    static constexpr std::uint32_t FormatAppleLossless = 0x616C6163; // 'alac'
    static constexpr std::uint32_t PcmFlagsSignedIntegerPacked = 12;
    static constexpr std::uint32_t AlacFlags32BitSourceData = 4;

    double sample_rate = 0.0;
    std::uint32_t format_id = 0;
    std::uint32_t format_flags = 0;
    std::uint32_t bytes_per_packet = 0;
    std::uint32_t frames_per_packet = 0;
    std::uint32_t bytes_per_frame = 0;
    std::uint32_t channels_per_frame = 0;
    std::uint32_t bits_per_channel = 0;
    std::uint32_t reserved = 0;

    static KvAlacStreamDescription linearPcm(double sample_rate, std::uint32_t channels, std::uint32_t bits)
    {
        const std::uint32_t frame_bytes = channels * bits / 8;
        return {sample_rate, FormatLinearPcm, PcmFlagsSignedIntegerPacked, frame_bytes, 1, frame_bytes, channels, bits, 0};
    }

    static KvAlacStreamDescription appleLossless(double sample_rate, std::uint32_t channels, std::uint32_t bits,
                                                 std::uint32_t frames_per_packet)
    {
        return {sample_rate, FormatAppleLossless, AlacFlags32BitSourceData, 0, frames_per_packet, 0, channels, bits, 0};
    }
};
} // namespace KV::FileHandlers
