/*
 * Counts the frames in a FLAC or Ogg Vorbis stream by decoding it with libFLAC or libvorbisfile
 * and discarding the samples. Each counter rewinds the caller's stream, feeds it to the library
 * through a small read callback, and adds up the decoded block sizes until the data ends or the
 * wanted number is reached. The stream is only borrowed: it stays open, and its position is left
 * wherever decoding stopped.
 */
#include "Components/FileHandlers/KvDecodedFrameCount.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <memory>

namespace KV::FileHandling
{
namespace
{
struct FlacCount
{
    juce::InputStream& stream;
    juce::int64 enough;
    juce::int64 frames = 0;
};

FLAC__StreamDecoderReadStatus readFlac(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
{
    auto& count = *static_cast<FlacCount*>(data);
    // Capped at 1 MiB so that the size fits the int taken by the stream; a short read is fine, as
    // libFLAC asks again.
    const int wanted = static_cast<int>(std::min<size_t>(*bytes, 1 << 20));
    const int read = count.stream.read(buffer, wanted);
    *bytes = read > 0 ? static_cast<size_t>(read) : 0;
    // A failed read ends the stream like a normal end, so the frames counted so far still stand.
    return read > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

FLAC__StreamDecoderWriteStatus countFlacFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                              const FLAC__int32* const[], void* data)
{
    auto& count = *static_cast<FlacCount*>(data);
    count.frames += frame->header.blocksize;
    // Aborting is the early exit. Whole blocks are counted, so the result can pass the limit: with
    // 4096-frame blocks and 5000 wanted it is 8192.
    return count.frames >= count.enough ? FLAC__STREAM_DECODER_WRITE_STATUS_ABORT
                                        : FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Damaged frames are skipped by the decoder, as when the file is read.
void ignoreFlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*)
{
}

size_t readVorbis(void* buffer, size_t size, size_t count, void* data)
{
    const auto wanted = static_cast<int>(std::min<size_t>(size * count, 1 << 20));
    const int read = static_cast<juce::InputStream*>(data)->read(buffer, wanted);
    // As with fread, the result is in items, not bytes; the size test also guards the division.
    return read > 0 && size > 0 ? static_cast<size_t>(read) / size : 0;
}
} // namespace

juce::int64 KvDecodedFrameCount::countFlacFrames(juce::InputStream& stream, juce::int64 enough)
{
    if (!stream.setPosition(0))
        return 0;
    const std::unique_ptr<FLAC__StreamDecoder, decltype(&FLAC__stream_decoder_delete)> decoder(
        FLAC__stream_decoder_new(), &FLAC__stream_decoder_delete);
    if (decoder == nullptr)
        return 0;
    FlacCount count{stream, enough};
    if (FLAC__stream_decoder_init_stream(decoder.get(), readFlac, nullptr, nullptr, nullptr, nullptr, countFlacFrame,
                                         nullptr, ignoreFlacError, &count) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return 0;
    // The return value is not used, because the deliberate abort in countFlacFrame also reports
    // failure here.
    FLAC__stream_decoder_process_until_end_of_stream(decoder.get());
    return count.frames;
}

juce::int64 KvDecodedFrameCount::countVorbisFrames(juce::InputStream& stream, juce::int64 enough)
{
    if (!stream.setPosition(0))
        return 0;
    // Read front to back only: the length is not taken from the last page.
    const ov_callbacks callbacks{readVorbis, nullptr, nullptr, nullptr};
    OggVorbis_File file;
    // A failed open has already cleaned up after itself, so ov_clear is needed only after success.
    if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) != 0)
        return 0;
    juce::int64 frames = 0;
    while (frames < enough)
    {
        float** pcm = nullptr;
        int section = 0;
        const long read = ov_read_float(&file, &pcm, 4096, &section);
        if (read == OV_HOLE)
            continue; // the reader goes on after a gap as well
        if (read <= 0)
            break;
        frames += read;
    }
    // With no close callback this frees the decoder state and leaves the stream to the caller.
    ov_clear(&file);
    return frames;
}
} // namespace KV::FileHandling
