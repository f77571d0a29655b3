#pragma once

#include <JuceHeader.h>
#include <ogg/ogg.h>

#include <cstdint>
#include <cstring>

// Audio files built byte by byte, valid or hostile, for the reader's tests and
// the fuzz seeds: RIFF/WAVE and FORM/AIFF files chunk by chunk with sizes as
// given, and stated lengths patched into written FLAC and Ogg Vorbis files.
namespace KV::Test
{
// A file of chunks built one by one, sizes as given (not as the content is):
// RIFF/WAVE with little-endian sizes, FORM/AIFF with big-endian ones. The
// outer size is patched by bytes().
template <bool big_endian>
struct ChunkFileBuilder
{
    juce::MemoryOutputStream out;

    ChunkFileBuilder(const char* outer, const char* kind)
    {
        chunk(outer, 0);
        out.write(kind, 4);
    }

    void chunk(const char* id, std::uint32_t claimed_size)
    {
        out.write(id, 4);
        if (big_endian)
            out.writeIntBigEndian(static_cast<int>(claimed_size));
        else
            out.writeInt(static_cast<int>(claimed_size));
    }

    juce::MemoryBlock bytes()
    {
        juce::MemoryBlock block = out.getMemoryBlock();
        const auto size = static_cast<std::uint32_t>(block.getSize() - 8);
        const std::uint32_t stored = big_endian ? juce::ByteOrder::swapIfLittleEndian(size)
                                                : juce::ByteOrder::swapIfBigEndian(size);
        block.copyFrom(&stored, 4, 4);
        return block;
    }
};

// 16-bit stereo PCM at 44.1 kHz.
struct RiffBuilder : ChunkFileBuilder<false>
{
    RiffBuilder() : ChunkFileBuilder("RIFF", "WAVE")
    {
        chunk("fmt ", 16);
        out.writeShort(1);
        out.writeShort(2);
        out.writeInt(44100);
        out.writeInt(44100 * 4);
        out.writeShort(4);
        out.writeShort(16);
    }
};

inline void addFrames(RiffBuilder& riff, int frames)
{
    riff.chunk("data", static_cast<std::uint32_t>(frames * 4));
    for (int i = 0; i < frames * 2; ++i)
        riff.out.writeShort(static_cast<short>(i * 100));
}

// 16-bit stereo at 44.1 kHz (80-bit extended rate), 10 frames.
struct AiffBuilder : ChunkFileBuilder<true>
{
    AiffBuilder() : ChunkFileBuilder("FORM", "AIFF")
    {
        chunk("COMM", 18);
        out.writeShortBigEndian(2);
        out.writeIntBigEndian(10);
        out.writeShortBigEndian(16);
        const unsigned char rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
        out.write(rate, sizeof(rate));
        chunk("SSND", 8 + 10 * 4);
        out.writeIntBigEndian(0);
        out.writeIntBigEndian(0);
        for (int i = 0; i < 10 * 2; ++i)
            out.writeShortBigEndian(static_cast<short>(i * 100));
    }
};

// The 36-bit frame count of a FLAC file's STREAMINFO block: after "fLaC",
// the block header and 10 bytes, it ends at byte 25.
inline juce::MemoryBlock withFlacStatedLength(juce::MemoryBlock bytes, std::uint64_t frames)
{
    auto* b = static_cast<unsigned char*>(bytes.getData());
    b[21] = static_cast<unsigned char>((b[21] & 0xF0) | ((frames >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i)
        b[22 + i] = static_cast<unsigned char>(frames >> (24 - 8 * i));
    return bytes;
}

// The granule position (the frame count at its end) of an Ogg file's last
// page, with the page's checksum made right again.
inline juce::MemoryBlock withOggStatedLength(juce::MemoryBlock bytes, std::uint64_t frames)
{
    auto* b = static_cast<unsigned char*>(bytes.getData());
    std::size_t last = 0;
    for (std::size_t i = 0; i + 27 <= bytes.getSize(); ++i)
        if (std::memcmp(b + i, "OggS", 4) == 0)
            last = i;
    unsigned char* page = b + last;
    for (int i = 0; i < 8; ++i)
        page[6 + i] = static_cast<unsigned char>(frames >> (8 * i));
    ogg_page header{};
    header.header = page;
    header.header_len = 27 + page[26];
    header.body = page + header.header_len;
    for (int i = 0; i < page[26]; ++i)
        header.body_len += page[27 + i];
    ogg_page_checksum_set(&header);
    return bytes;
}

// A WAV of 10 frames with n cue points, or n labels without cue points.
inline juce::MemoryBlock waveWithCues(int n, bool labels_only = false)
{
    RiffBuilder riff;
    addFrames(riff, 10);
    if (!labels_only)
    {
        riff.chunk("cue ", static_cast<std::uint32_t>(4 + 24 * n));
        riff.out.writeInt(n);
        for (int i = 0; i < n; ++i)
        {
            riff.out.writeInt(i + 1); // identifier
            riff.out.writeInt(i % 10);
            riff.out.write("data", 4);
            riff.out.writeInt(0);
            riff.out.writeInt(0);
            riff.out.writeInt(i % 10); // frame
        }
        return riff.bytes();
    }
    riff.chunk("LIST", static_cast<std::uint32_t>(4 + 16 * n));
    riff.out.write("adtl", 4);
    for (int i = 0; i < n; ++i)
    {
        riff.chunk("labl", 8);
        riff.out.writeInt(i + 1);
        riff.out.write("abc", 4); // text and its zero byte
    }
    return riff.bytes();
}

inline juce::MemoryBlock aiffWithMarkers(int n)
{
    AiffBuilder aiff;
    aiff.chunk("MARK", static_cast<std::uint32_t>(2 + 8 * n));
    aiff.out.writeShortBigEndian(static_cast<short>(n));
    for (int i = 0; i < n; ++i)
    {
        aiff.out.writeShortBigEndian(static_cast<short>(i + 1));
        aiff.out.writeIntBigEndian(i % 10);
        aiff.out.writeShortBigEndian(0); // empty name, padded
    }
    return aiff.bytes();
}

// A WAV of 10 frames with one labelled cue point, its label list last and of
// odd size ("AB" and its zero byte): with its pad byte and an ID3 tag after
// the RIFF chunk, or without its pad byte, as some tools write them.
inline juce::MemoryBlock waveLabelledLast(bool pad_and_id3_tag)
{
    RiffBuilder riff;
    addFrames(riff, 10);
    riff.chunk("cue ", 4 + 24);
    riff.out.writeInt(1);
    for (const int value : {1, 4, 0x61746164, 0, 0, 4})
        riff.out.writeInt(value);
    riff.chunk("LIST", 4 + 8 + 7);
    riff.out.write("adtl", 4);
    riff.chunk("labl", 7);
    riff.out.writeInt(1);
    riff.out.write("AB", 3);
    if (!pad_and_id3_tag)
        return riff.bytes(); // the RIFF size counts what is there
    riff.out.writeByte(0);
    juce::MemoryBlock bytes = riff.bytes();
    // "ID3", version 3, no flags, a 20-byte tag of one title frame.
    const unsigned char tag[30] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20, 'T', 'I', 'T', '2', 0,
                                   0,   0,   10,  0, 0, 3, 'S', 'i', 'd', 'e', ' ', 'A', ' ', ' ', ' '};
    bytes.append(tag, sizeof(tag));
    return bytes;
}

// The last label list without its pad byte and with a stray byte after its
// last label: JUCE's parser would try to read a sub-chunk header there for ever.
inline juce::MemoryBlock waveWithUnleavableLabelList()
{
    RiffBuilder riff;
    addFrames(riff, 10);
    riff.chunk("LIST", 4 + 12 + 1);
    riff.out.write("adtl", 4);
    riff.chunk("labl", 4);
    riff.out.writeInt(1);
    riff.out.writeByte(0);
    return riff.bytes();
}
} // namespace KV::Test
