#pragma once

#include <JuceHeader.h>

namespace KV::FileHandling
{
// Counts the frames a FLAC or Ogg Vorbis stream really holds by decoding it
// from the start, with the same decoders the framework's readers use. Their
// readers take the length from a stream header, which may state far more
// frames than the file has; past the last real frame they deliver silence.
class KvDecodedFrameCount
{
public:
    // The frames decoded from the stream's start, counting stops once
    // `enough` are reached. 0 when the stream does not decode.
    static juce::int64 countFlacFrames(juce::InputStream& stream, juce::int64 enough);
    static juce::int64 countVorbisFrames(juce::InputStream& stream, juce::int64 enough);
};
} // namespace KV::FileHandling
