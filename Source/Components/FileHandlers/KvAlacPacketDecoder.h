#pragma once

#include "Components/FileHandlers/KvAlacSpecificConfig.h"

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace KV::FileHandlers
{
// Decodes ALAC packets of 32-bit streams into interleaved integers. Compressed
// elements go to FFmpeg's ALAC decoder; the kinds it refuses are handled here:
// verbatim 32-bit channel pairs without shifted bytes, and elements of no
// frames (the tail packet of a stream whose length is a multiple of the frame
// length), which decode to nothing.
class KvAlacPacketDecoder
{
public:
    static constexpr int StatusOk = 0;
    static constexpr int StatusParameterError = -50;

    KvAlacPacketDecoder() = default;
    ~KvAlacPacketDecoder();
    KvAlacPacketDecoder(const KvAlacPacketDecoder&) = delete;
    KvAlacPacketDecoder& operator=(const KvAlacPacketDecoder&) = delete;

    // From the 24-byte configuration record. Only 32-bit streams of one or two
    // channels and frame lengths up to 4096 are accepted, so every buffer the
    // configuration sizes stays small.
    int initialize(const std::uint8_t* cookie, int size);

    const KvAlacSpecificConfig& getConfig() const noexcept { return m_config; }

    // Decodes one packet into `interleaved` (room for max_frames frames of the
    // channel count); `frames` is the number decoded. A packet that would give
    // more than max_frames frames is refused.
    int decode(const std::uint8_t* packet, int size, std::int32_t* interleaved, int max_frames, int& frames);

private:
    int decodeWithCodec(const std::uint8_t* packet, int size, std::int32_t* interleaved, int max_frames, int& frames);

    KvAlacSpecificConfig m_config;
    AVCodecContext* m_context = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
};
} // namespace KV::FileHandlers
