// An audio file as adding it to a project reads it: opened by content under
// an extension-less master file name, its broadcast-wave markers turned into
// tracks, then each track's stretch (or the whole file when it has no
// markers) read into a track's buffer. A refused file must read as no format
// and leave every buffer empty; a refused read must leave its buffer empty.
#include <cstdint>
#include <cstdlib>

#include "Components/FileHandlers/KvAudioFileReader.h"
#include "Components/FileHandlers/KvBWFMetadataHandler.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectData/Tracks/KvStereoBuffer.h"
#include "KvFuzzEnvironment.h"

namespace
{
// A file may hold many more frames than bytes (constant FLAC frames, up to
// KvAudioFileReader::max_frames_per_byte per byte). A stretch longer than
// this is read at its first and its last frames, which take every path of
// reading (seeking included), so that the run is not spent copying.
constexpr int LongStretch = 1 << 16;

// Reads the stretch into a fresh buffer, as a track does. Answers whether the
// read was refused; a refused read must leave the buffer empty, a completed
// one must have sized it to the stretch.
bool readPart(KvAudioFileReader& reader, int start, int count)
{
    KV::Data::KvStereoBuffer buffer;
    try
    {
        reader.read(buffer, 0, start, count);
    }
    catch (...)
    {
        if (buffer.getNumSamples() != 0)
            std::abort();
        return true;
    }
    const int expected = count > 0 ? count : reader.getSampleCount();
    if (buffer.getNumSamples() != expected || buffer.getNumChannels() != KV::Data::KvStereoBuffer::ChannelCount)
        std::abort();
    return false;
}

void readStretch(KvAudioFileReader& reader, int start, int count)
{
    if (count <= LongStretch)
    {
        readPart(reader, start, count);
        return;
    }
    readPart(reader, start, LongStretch);
    readPart(reader, start + count - LongStretch, LongStretch);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using KV::Fuzz::KvFuzzEnvironment;
    auto& environment = KvFuzzEnvironment::get();
    const juce::String name = "0123456789abcdef0123456789abcdef";
    const juce::File file = environment.writeInput(name, data, size);
    {
        KvAudioFileReader reader(file);
        const double rate = reader.getSampleRate();
        const int count = reader.getSampleCount();
        if (rate < 0.0)
        {
            // No format took the file: nothing of it may show.
            if (count != 0 || reader.getFormatName().isNotEmpty() || reader.getMetadata().size() != 0 ||
                !readPart(reader, 0, 0))
                std::abort();
        }
        else
        {
            // The length a stream header states is kept within what the file can
            // hold, and a file marking more tracks than a side holds is not opened.
            if (count > static_cast<std::int64_t>(size) * KvAudioFileReader::max_frames_per_byte ||
                reader.getCueEntryCount() > KV::Data::KvSide::max_track_count)
                std::abort();
            const auto tracks = KvBWFMetadataHandler::getTrackMarkers(reader.getMetadata(), name, count);
            for (const auto& track : tracks)
            {
                // A marker names a stretch of the file.
                const std::int64_t end = static_cast<std::int64_t>(track.getStartSample()) + track.getSampleCount();
                if (track.getStartSample() < 0 || track.getSampleCount() < 1 || end > count)
                    std::abort();
                readStretch(reader, track.getStartSample(), track.getSampleCount());
            }
            // Without markers the file becomes one track of all its frames.
            if (tracks.isEmpty() && count > 0)
                readStretch(reader, 0, count);
        }
    }
    KvFuzzEnvironment::dropRaisedErrors();
    return 0;
}
