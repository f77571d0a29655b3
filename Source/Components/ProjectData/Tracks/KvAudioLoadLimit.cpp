/*
 * Weighs the memory a number of stereo frames would take against a limit and throws when it is too
 * much. verify only calculates and reads no audio, so it can be asked before any is loaded. A
 * limit set for testing lies in one atomic and holds for every caller until it is reset.
 */
#include "Components/ProjectData/Tracks/KvAudioLoadLimit.h"

#include <JuceHeader.h>

#include <atomic>
#include <limits>
#include <string>

#include "Components/ProjectData/Tracks/KvStereoBuffer.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"

namespace KV::Data
{
namespace
{
// Any negative value means no forced limit; 0 is a real limit that refuses even a single frame.
std::atomic<std::int64_t> limit_for_testing{-1};

// An amount of memory in the largest binary unit it reaches, one decimal.
juce::String amountText(std::int64_t bytes)
{
    const double value = static_cast<double>(bytes);
    constexpr double KiB = 1024.0;
    // 1610612736 bytes, for example, read as "1.5 GiB".
    if (value >= KiB * KiB * KiB)
        return juce::String(value / (KiB * KiB * KiB), 1) + " GiB";
    if (value >= KiB * KiB)
        return juce::String(value / (KiB * KiB), 1) + " MiB";
    return juce::String(value / KiB, 1) + " KiB";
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
    // The 64-bit frame count comes first, so the whole product is 64-bit: 2646000 frames give
    // 21168000 bytes.
    return frames * KvStereoBuffer::ChannelCount * static_cast<std::int64_t>(sizeof(float));
}

void KvAudioLoadLimit::verify(std::size_t side_index, std::int64_t frames)
{
    using namespace KV::ErrorHandling;
    const std::int64_t limit = getLimitBytes();
    const std::int64_t bytes = bytesForFrames(frames);
    if (bytes <= limit)
        return;
    // Sides are counted from 0 in the code but named from 1 in the error.
    KvConditionVerifier<ErrorCode::Project::AudioMemoryExceeded> verifier(
        std::to_string(side_index + 1), amountText(bytes).toStdString(), amountText(limit).toStdString());
    verifier.verify(KV_SOURCE_LOCATION, false);
    verifier.throwError();
    // The error handler is not running: the refusal still ends with the record.
    throw KvError(std::string(), verifier.getErrorData());
}

void KvAudioLoadLimit::setLimitForTesting(std::int64_t bytes)
{
    limit_for_testing = bytes;
}
} // namespace KV::Data
