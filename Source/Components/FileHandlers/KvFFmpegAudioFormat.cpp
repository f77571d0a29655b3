/*
 * Offers MP3 and CAF to JUCE as a format whose readers decode through FFmpeg.
 */
#include "Components/FileHandlers/KvFFmpegAudioFormat.h"

#include <memory>

#include "Components/FileHandlers/KvFFmpegAudioFormatReader.h"

namespace KV::FileHandling
{
namespace
{
const char* const format_name = "FFmpeg file";
}

KvFFmpegAudioFormat::KvFFmpegAudioFormat() : juce::AudioFormat(format_name, juce::StringArray{".mp3", ".caf"})
{
}

juce::AudioFormatReader* KvFFmpegAudioFormat::createReaderFor(juce::InputStream* source_stream,
                                                             bool delete_stream_if_opening_fails)
{
    if (source_stream == nullptr)
        return nullptr;
    // The reader owns the stream from here on, and its base class deletes it on destruction.
    // open() decodes the whole file once to count it, so this call can take a while.
    auto reader = std::make_unique<KvFFmpegAudioFormatReader>(source_stream, format_name);
    if (reader->open())
        return reader.release();
    if (!delete_stream_if_opening_fails)
        reader->input = nullptr; // the caller keeps its stream
    return nullptr;
}
} // namespace KV::FileHandling
