#pragma once

#include "Components/FileHandlers/KvAlacSpecificConfig.h"
#include "Components/FileHandlers/KvAlacStreamDescription.h"

#include <cstdint>
#include <vector>

namespace KV::FileHandlers
{
// Apple Lossless coder for two channels of 32-bit integers, one packet (one
// channel-pair element) at a time. The two low bytes of every sample are kept
// as they are and the rest is coded with first-order prediction and adaptive
// Rice codes, as the standard decoders expect for 32-bit sources; a packet that
// would not get smaller is stored verbatim.
class KvAlacPacketEncoder
{
public:
    static constexpr int StatusOk = 0;
    static constexpr int StatusParameterError = -50;

    // The largest packet of `frames` stereo frames: the verbatim form with its
    // frame count, the end tag and padding.
    static int getMaximumPacketBytes(int frames);

    void setFrameSize(std::uint32_t frames) { m_config.frame_length = frames; }

    // Accepts only what the lossless stream uses: ALAC, two channels, 32 bits,
    // packets of the frame size.
    int initialize(const KvAlacStreamDescription& output_format);

    int getMagicCookieSize(std::uint32_t channels) const;
    // The configuration as the encoder holds it before any packet is coded.
    void getMagicCookie(std::vector<std::uint8_t>& cookie) const;

    // Codes io_num_bytes / (channels × 4) interleaved frames from `input`, at
    // most the frame size, into `packet` (getMaximumPacketBytes(frame size)
    // bytes); io_num_bytes becomes the packet's byte count.
    int encode(const KvAlacStreamDescription& input_format, const KvAlacStreamDescription& output_format,
               const std::int32_t* input, std::uint8_t* packet, std::int32_t& io_num_bytes);

private:
    int encodeCompressed(const std::int32_t* input, int frames, std::uint8_t* packet, int capacity);
    static int encodeVerbatim(const std::int32_t* input, int frames, bool partial, std::uint8_t* packet, int capacity);

    KvAlacSpecificConfig m_config;
    bool m_initialized = false;
    std::vector<std::int32_t> m_residuals;
};
} // namespace KV::FileHandlers
