#pragma once

#include "Components/FileHandlers/KvAlacPacketEncoder.h"

#include <gtest/gtest.h>

extern "C"
{
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

// Shared by the ALAC coder tests: the expected configuration, a ready coder,
// FFmpeg's decoder set up on its own, and a bit packer for hand-made packets.
namespace KV::Test
{
using KV::FileHandlers::KvAlacPacketEncoder;
using KV::FileHandlers::KvAlacStreamDescription;

// The cookie bytes of a 32-bit stereo stream at 96 kHz as the format defines
// them: frame length 4096, version 0, 32 bits, pb 40, mb 10, kb 14, 2 channels,
// max run 255, max frame bytes 0, average bit rate 0, rate 96000 (big-endian).
inline const std::vector<std::uint8_t> ExpectedCookie = {0x00, 0x00, 0x10, 0x00, 0x00, 0x20, 0x28, 0x0A,
                                                  0x0E, 0x02, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00,
                                                  0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x77, 0x00};

inline KvAlacPacketEncoder makeEncoder()
{
    KvAlacPacketEncoder encoder;
    encoder.setFrameSize(4096);
    EXPECT_EQ(encoder.initialize(KvAlacStreamDescription::appleLossless(96000.0, 2, 32, 4096)), 0);
    return encoder;
}

inline std::vector<std::uint8_t> encodePacket(KvAlacPacketEncoder& encoder, const std::vector<std::int32_t>& interleaved)
{
    std::vector<std::uint8_t> packet(static_cast<std::size_t>(KvAlacPacketEncoder::getMaximumPacketBytes(4096)));
    std::int32_t bytes = static_cast<std::int32_t>(interleaved.size() * 4);
    const auto pcm = KvAlacStreamDescription::linearPcm(96000.0, 2, 32);
    EXPECT_EQ(encoder.encode(pcm, pcm, interleaved.data(), packet.data(), bytes), 0);
    packet.resize(static_cast<std::size_t>(bytes));
    return packet;
}

// FFmpeg's ALAC decoder set up on its own, as any player would.
class FfmpegAlac
{
public:
    explicit FfmpegAlac(const std::vector<std::uint8_t>& cookie)
    {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ALAC);
        m_context = avcodec_alloc_context3(codec);
        m_context->extradata = static_cast<std::uint8_t*>(av_mallocz(36 + AV_INPUT_BUFFER_PADDING_SIZE));
        const std::uint8_t head[12] = {0, 0, 0, 36, 'a', 'l', 'a', 'c', 0, 0, 0, 0};
        std::copy(std::begin(head), std::end(head), m_context->extradata);
        std::copy(cookie.begin(), cookie.end(), m_context->extradata + 12);
        m_context->extradata_size = 36;
        m_context->thread_count = 1;
        EXPECT_EQ(avcodec_open2(m_context, codec, nullptr), 0);
        m_frame = av_frame_alloc();
    }
    ~FfmpegAlac()
    {
        av_frame_free(&m_frame);
        avcodec_free_context(&m_context);
    }

    // Interleaved samples, or nothing when FFmpeg refuses the packet.
    std::vector<std::int32_t> decode(const std::vector<std::uint8_t>& bytes)
    {
        AVPacket* packet = av_packet_alloc();
        av_new_packet(packet, static_cast<int>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), packet->data);
        std::vector<std::int32_t> out;
        if (avcodec_send_packet(m_context, packet) == 0 && avcodec_receive_frame(m_context, m_frame) == 0)
        {
            EXPECT_EQ(m_frame->format, AV_SAMPLE_FMT_S32P);
            for (int i = 0; i < m_frame->nb_samples; ++i)
                for (int channel = 0; channel < 2; ++channel)
                    out.push_back(reinterpret_cast<const std::int32_t*>(m_frame->extended_data[channel])[i]);
            av_frame_unref(m_frame);
        }
        av_packet_free(&packet);
        return out;
    }

private:
    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
};

// Packs bits most significant first, for packets made by hand.
struct BitPacker
{
    std::vector<std::uint8_t> bytes;
    int used = 0;
    void put(std::uint64_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
        {
            if (used % 8 == 0)
                bytes.push_back(0);
            bytes.back() |= static_cast<std::uint8_t>(((value >> i) & 1u) << (7 - used % 8));
            ++used;
        }
    }
    // Channel-pair head: tag 1, instance 0, 12 zero bits, size flag, shift, escape.
    void pairHead(bool with_count, std::uint32_t count, int shift, bool escape)
    {
        put(1, 3);
        put(0, 4);
        put(0, 12);
        put(with_count ? 1 : 0, 1);
        put(static_cast<std::uint64_t>(shift), 2);
        put(escape ? 1 : 0, 1);
        if (with_count)
            put(count, 32);
    }
    void end() { put(7, 3); }
};
} // namespace KV::Test
