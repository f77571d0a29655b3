#pragma once

#include "Components/FileHandlers/KvAlacBitReader.h"
#include "Components/FileHandlers/KvAlacBitWriter.h"

#include <cstdint>

namespace KV::FileHandlers
{
// The head of an ALAC channel-pair element: tag, instance, 12 unused bits,
// "has frame count", bytes shifted, escape (verbatim), then the 32-bit frame
// count when present.
struct KvAlacElement
{
    static constexpr int TagBits = 3;
    static constexpr std::uint32_t TagChannelPair = 1;
    static constexpr std::uint32_t TagEnd = 7;
    static constexpr int HeaderBits = 3 + 4 + 12 + 1 + 2 + 1;
    static constexpr int FrameCountBits = 32;
    static constexpr std::uint32_t MaximumFrameLength = 4096;

    bool has_frame_count = false;
    int bytes_shifted = 0;
    bool escape = false;
    std::uint32_t frame_count = 0;

    static void writeHeader(KvAlacBitWriter& writer, bool partial, int frames, int bytes_shifted, bool escape)
    {
        writer.write(TagChannelPair, TagBits);
        writer.write(0, 4);
        writer.write(0, 12);
        writer.write(partial ? 1u : 0u, 1);
        writer.write(static_cast<std::uint32_t>(bytes_shifted), 2);
        writer.write(escape ? 1u : 0u, 1);
        if (partial)
            writer.write(static_cast<std::uint32_t>(frames), FrameCountBits);
    }

    // Reads the rest of a channel-pair head after its tag; false when the
    // packet ends inside it. A head without a count codes `frame_length` frames.
    bool readHeaderAfterTag(KvAlacBitReader& reader, std::uint32_t frame_length)
    {
        if (reader.bitsLeft() < static_cast<std::size_t>(HeaderBits - TagBits))
            return false;
        reader.read(4);
        reader.read(12);
        has_frame_count = reader.read(1) != 0;
        bytes_shifted = static_cast<int>(reader.read(2));
        escape = reader.read(1) != 0;
        if (!has_frame_count)
        {
            frame_count = frame_length;
            return true;
        }
        if (reader.bitsLeft() < static_cast<std::size_t>(FrameCountBits))
            return false;
        frame_count = reader.read(FrameCountBits);
        return true;
    }
};
} // namespace KV::FileHandlers
