#include "Components/ProjectData/Tracks/KvAudioLoadLimit.h"

#include <JuceHeader.h>

#include <atomic>
#include <limits>

#include "Components/ProjectData/Tracks/KvStereoBuffer.h"

namespace KV::Data
{
namespace
{
std::atomic<std::int64_t> limit_for_testing{-1};

juce::String inGiB(std::int64_t bytes)
{
    return juce::String(static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0), 1) + " GiB";
}
} // namespace

std::int64_t KvAudioLoadLimit::getLimitBytes()
{
    if (const std::int64_t forced = limit_for_testing.load(); forced >= 0)
        return forced;
    const std::int64_t megabytes = juce::SystemStats::getMemorySizeInMegabytes();
    // Not known: only the limits of each side remain.
    if (megabytes <= 0)
        return std::numeric_limits<std::int64_t>::max();
    return megabytes * 1024 * 1024 / 2;
}

std::int64_t KvAudioLoadLimit::bytesForFrames(std::int64_t frames)
{
    return frames * KvStereoBuffer::ChannelCount * static_cast<std::int64_t>(sizeof(float));
}

std::string KvAudioLoadLimit::check(std::size_t side_index, std::int64_t frames)
{
    const std::int64_t limit = getLimitBytes();
    const std::int64_t bytes = bytesForFrames(frames);
    if (bytes <= limit)
        return {};
    return ("Side " + juce::String(static_cast<juce::int64>(side_index + 1)) + ": the tracks up to this side hold " +
            inGiB(bytes) + " of audio; a project may hold at most " + inGiB(limit) +
            " (half of this computer's memory).")
        .toStdString();
}

void KvAudioLoadLimit::setLimitForTesting(std::int64_t bytes)
{
    limit_for_testing = bytes;
}
} // namespace KV::Data
