/*
 * Turns the positions of the two groove walls into a stereo velocity signal and filters it in
 * place in the preview buffer. run first sizes and clears that buffer, then derives one scale
 * factor from the settings, then works through the audio in chunks. The pipeline stages share the
 * preview memory, so a chunk belongs to one stage until its end is published to the next. The
 * object holds references to groove, preview and settings, which must outlive it.
 */
#include "SignalProcessing/Preview/KvGroovePreview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Tracks/KvStereoBuffer.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Infrastructure/ThreadPool/KvJobControlObject.h"
#include "Infrastructure/Threading/KvParallelChunks.h"
#include "Infrastructure/Threading/KvStagePipeline.h"
#include "Logging/KvLog.h"
#include "SignalProcessing/Analysis/KvGrooveRunAccess.h"
#include "SignalProcessing/Analysis/KvGrooveConfigurationError.h"
#include "SignalProcessing/Analysis/KvProgressShare.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include "SignalProcessing/Processors/KvAudioProcessorIIRFilter.h"
#include "SignalProcessing/Processors/KvAudioProcessorRIAAFilter.h"
#include "SignalProcessing/Processors/KvAudioProcessorSafetyLimiter.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::SignalProcessing
{
namespace
{
// The preview job's progress, in percent of its maximum.
constexpr int StartShare = 10;
// Together with StartShare the shares add up to 100 (10 + 70 + 10 + 5 + 5), so raising one means
// lowering another.
constexpr int VelocityShare = 70;
constexpr int RiaaShare = 10;
constexpr int DcBlockerShare = 5;
constexpr int LimiterShare = 5;

// Samples filtered at a time: both channels of a chunk stay in the cache.
constexpr int ChunkSamples = 8192;
} // namespace

KvGroovePreview::KvGroovePreview(int side_index)
    : KvGroovePreview(grooveRunAccess().getProjectData().getSideRef(side_index),
                      grooveRunAccess().getProjectSettingsConst())
{
}

KvGroovePreview::KvGroovePreview(KV::Data::KvSide& side, const KV::Data::KvProjectSettings& settings)
    : KvGroovePreview(side.getGrooveBufferRefConst(), side.getPreviewBufferRef(), settings,
                      KV::Audio::KvSampleRateHandler::getSampleRate(), side.getLabel())
{
}

KvGroovePreview::KvGroovePreview(const KV::Data::KvGrooveBuffer& groove, KV::Data::KvStereoBuffer& preview,
                                 const KV::Data::KvProjectSettings& settings, double sample_rate,
                                 juce::String side_label)
    : m_groove(groove), m_preview(preview), m_settings(settings), m_sample_rate(sample_rate),
      m_side_label(std::move(side_label))
{
}

double KvGroovePreview::computeVelocityFactor(double sample_rate, double peak_velocity, double input_sensitivity_db)
{
    // A NaN sensitivity fails the comparison and gives gain 0, the same as -100 dB.
    const double gain = input_sensitivity_db > -100.0 ? std::pow(10.0, input_sensitivity_db * 0.05) : 0.0;
    // At 48000 Hz, 10 cm/s and 0 dB the factor is 48000 * 0.7071 / 10 / 10 = 339.4. A wall step of
    // 0.002946 mm per sample, which is 14.14 cm/s or 10 cm/s RMS for a sine peak, then lands on
    // 1.0.
    return ((sample_rate * 0.7071067811865476) / 10.0) * (1.0 / peak_velocity) * gain;
}

void KvGroovePreview::run(KV::ThreadPool::KvJobControlObject& job_control)
{
    const auto& debug = m_settings.m_debug_settings;
    // Either debug switch is enough to leave the bare wall velocities in the preview.
    const bool filtered = !debug.m_debug_bypass_pre_processing.get() && !debug.m_debug_write_concentric_groove.get();
    // The buffer is sized and cleared before the factor is checked, so a refused setting finds the
    // old preview already gone.
    const int count = prepareBuffer();
    const double factor = velocityFactor();
    KvProgressShare::addPercent(job_control, StartShare);

    // Chunks that stay in the cache pass three stages, each taking them in
    // order, on their own cores when some are spare: wall velocities, RIAA,
    // DC blocker and limiter. The filters' state runs on from chunk to chunk
    // as over the whole buffer at once.
    KvAudioProcessorRIAAFilter riaa(KvAudioProcessorRIAAFilter::FilterType::RIAAPost);
    KvAudioProcessorIIRFilter dc_blocker(KvAudioProcessorIIRFilter::FilterType::DCBlocker);
    KvAudioProcessorSafetyLimiter limiter(LimiterThresholdDecibels);
    // Array order is signal order. The pointers refer to locals of this method and are used for
    // preparing and releasing as well.
    std::array<KvAudioProcessor*, 3> filters{&riaa, &dc_blocker, &limiter};
    if (filtered)
        for (auto* filter : filters)
            filter->prepareToPlay(m_sample_rate, std::min(count, ChunkSamples));

    // A velocity needs two neighbouring positions. With 0 or 1 samples there is no step to report,
    // so the whole share is added at once.
    const bool has_steps = count >= 2;
    if (!has_steps)
        KvProgressShare::addPercent(job_control, VelocityShare);
    // Fetched after prepareBuffer, because resizing the preview may move its memory. The stages
    // use these pointers until the pipeline ends.
    float* channels[KV::Data::KvStereoBuffer::ChannelCount] = {m_preview.getWritePointer(0),
                                                               m_preview.getWritePointer(1)};
    const auto runFilters = [&channels](const std::vector<KvAudioProcessor*>& stage_filters, std::int64_t begin,
                                        std::int64_t end)
    {
        // The view refers to the preview's own samples without copying them, so filtering it
        // changes the preview directly. The casts lose nothing, as the positions never exceed the
        // int count.
        juce::AudioBuffer<float> view(channels, KV::Data::KvStereoBuffer::ChannelCount, static_cast<int>(begin),
                                      static_cast<int>(end - begin));
        juce::MidiBuffer midi;
        for (auto* filter : stage_filters)
            filter->processBlock(view, midi);
    };
    // Without cores to spare, the first stage does all of it, chunk by chunk.
    using KV::Threading::KvStagePipeline;
    const bool staged = filtered && KvStagePipeline::hasCoresFor(3);
    // Stays empty when the filters are bypassed or have their own stages. runFilters then does
    // nothing in the first stage, so the same stage code serves all cases.
    std::vector<KvAudioProcessor*> inline_filters;
    if (filtered && !staged)
        inline_filters = {&riaa, &dc_blocker, &limiter};
    std::vector<KvStagePipeline::Stage> stages;
    stages.push_back(
        [&](KvStagePipeline::Link&, KvStagePipeline::Link& output)
        {
            // count samples have count - 1 steps between them, which is the total that
            // writeVelocity advances through.
            KvProgressShare progress(job_control, VelocityShare, has_steps ? count - 1 : 0);
            bool stopped = !has_steps;
            // The loop goes on to count even after a stop, so the following stages still receive
            // every chunk and filter the silent rest. For count = 20000 the published ends are
            // 8192, 16384 and 20000.
            for (int begin = 0; begin < count; begin += ChunkSamples)
            {
                const int end = std::min(count, begin + ChunkSamples);
                // Once set, stopped stays set, so no later chunk gets velocities after a gap.
                if (!stopped)
                    stopped = !writeVelocity(job_control, progress, factor, begin, end);
                runFilters(inline_filters, begin, end);
                // Must come last: after this the next stage may rewrite the chunk in place.
                output.publish(end);
            }
            // Skipped after a stop, and also without steps, where the share has been added above.
            if (!stopped)
                progress.finish();
        });
    const auto filterStage = [&](std::vector<KvAudioProcessor*> stage_filters)
    {
        // stage_filters is copied because the parameter dies when filterStage returns. runFilters
        // can be held by reference, as it lives until the end of run.
        return [&runFilters, stage_filters](KvStagePipeline::Link& input, KvStagePipeline::Link& output)
        {
            KvStagePipeline::follow(input, output, ChunkSamples, [&](std::int64_t begin, std::int64_t end)
                                    { runFilters(stage_filters, begin, end); });
        };
    };
    if (staged)
    {
        // Each filter sits in exactly one stage, so its running state is not shared between
        // stages. Splitting or merging stages must keep the order RIAA, DC blocker, limiter.
        stages.push_back(filterStage({&riaa}));
        stages.push_back(filterStage({&dc_blocker, &limiter}));
    }
    // The stages refer to locals of this method, and the filters are released right below, so all
    // stages have to be done when this returns.
    KvStagePipeline::run(stages);

    if (filtered)
    {
        for (auto* filter : filters)
            filter->releaseResources();
        KvProgressShare::addPercent(job_control, RiaaShare);
        KvProgressShare::addPercent(job_control, DcBlockerShare);
        KvProgressShare::addPercent(job_control, LimiterShare);
    }
    KV_LOG(Debug, GrooveProcessing, "Preview Processed for Side " << m_side_label);
}

int KvGroovePreview::prepareBuffer()
{
    const int start = m_groove.audio_start_sample;
    int count = m_groove.audio_sample_count;
    // The sum is formed in 64 bits: a start of 2000000000 plus a count of 500000000 would overflow
    // an int and could pass as a small or negative end.
    const bool inside = start >= 0 && count >= 0 && static_cast<std::int64_t>(start) + count <= m_groove.getNumSamples();
    KV_ASSERT(inside && "audio part lies inside the groove");
    if (!inside)
        count = 0;

    // Cleared on all cores: the pass that writes every sample then runs on
    // pages that are already there.
    m_preview.setSize(KV::Data::KvStereoBuffer::ChannelCount, count, false, true, false);
    // The zeros also matter as content: writeVelocity skips sample 0 and leaves the samples after
    // a stop untouched.
    for (int channel = 0; channel < KV::Data::KvStereoBuffer::ChannelCount; ++channel)
        KV::Threading::KvParallelChunks::clear(m_preview.getWritePointer(channel),
                                               static_cast<std::size_t>(count) * sizeof(float));
    return count;
}

double KvGroovePreview::velocityFactor()
{
    const auto& lathe = m_settings.m_layout_settings.m_lathe_settings;
    const double peak_velocity = lathe.m_peak_velocity.get().to<double>();
    const double input_sensitivity = lathe.m_input_sensitivity.get().to<double>();
    // A file may carry values the settings dialog refuses; they would fill the preview with inf or NaN.
    if (!(peak_velocity > 0.0) || !std::isfinite(peak_velocity))
        KvGrooveConfigurationError::raise(KV_SOURCE_LOCATION,
                                          "Peak velocity of " + std::to_string(peak_velocity) + " cm/s is not above 0");
    // Written as !(x > 0) so that NaN is refused too, which x <= 0 would let through. Infinity is
    // above 0 and needs the separate isfinite test.
    if (!(m_sample_rate > 0.0) || !std::isfinite(m_sample_rate))
        KvGrooveConfigurationError::raise(KV_SOURCE_LOCATION,
                                          "Sample rate of " + std::to_string(m_sample_rate) + " Hz is not above 0");
    return computeVelocityFactor(m_sample_rate, peak_velocity, input_sensitivity);
}

bool KvGroovePreview::writeVelocity(KV::ThreadPool::KvJobControlObject& job_control, KvProgressShare& progress,
                                    double factor, int begin, int end)
{
    // Preview sample 0 corresponds to groove sample start, so only the groove pointers are
    // shifted.
    const int start = m_groove.audio_start_sample;
    const float* left_wall = m_groove.getReadPointer(0) + start;
    const float* right_wall = m_groove.getReadPointer(1) + start;
    float* left = m_preview.getWritePointer(0);
    float* right = m_preview.getWritePointer(1);
    // Starting at 1 keeps i - 1 inside the audio part. A later chunk, say from 8192, reads sample
    // 8191 from the groove and not from the preview, so it does not matter that filters may
    // already have rewritten the chunk before.
    for (int i = std::max(begin, 1); i < end; ++i)
    {
        // Relaxed order is enough, because the flag announces no other data. Samples of this chunk
        // before i keep their velocities.
        if (job_control.m_cancelled.load(std::memory_order_relaxed))
            return false; // the rest stays as cleared

        progress.advanceTo(i - 1);
        // With a factor of 339.4, a wall moving from 0.010 to 0.011 mm gives 0.339, and the way
        // back gives -0.339.
        left[i] = static_cast<float>((left_wall[i] - left_wall[i - 1]) * factor);
        right[i] = static_cast<float>((right_wall[i] - right_wall[i - 1]) * factor);
    }
    return true;
}
} // namespace KV::SignalProcessing
