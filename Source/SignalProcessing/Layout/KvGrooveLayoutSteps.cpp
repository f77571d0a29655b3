#include "SignalProcessing/Layout/KvGrooveLayoutSteps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Infrastructure/ThreadPool/KvJobControlObject.h"
#include "Infrastructure/Threading/KvStagePipeline.h"
#include "SignalProcessing/Analysis/KvGrooveConfigurationError.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include "SignalProcessing/Layout/Handler/KvGrooveSettingsCheck.h"
#include "SignalProcessing/Layout/KvGrooveProfiles.h"
#include "SignalProcessing/Processors/KvAudioProcessorChain.h"
#include "SignalProcessing/Processors/KvAudioProcessorIIRFilter.h"
#include "SignalProcessing/Processors/KvAudioProcessorIntegrator.h"
#include "SignalProcessing/Processors/KvAudioProcessorRIAAFilter.h"
#include "Utilities/KvTimeMeasurement.h"

namespace KV::SignalProcessing
{
namespace
{
constexpr double kIntMax = static_cast<double>(std::numeric_limits<int>::max());

// A sample count from a computed length: finite and countable in an int.
bool isCountable(double value)
{
    return std::isfinite(value) && value > -kIntMax && value < kIntMax;
}

// Start of a range that may lie beyond what an int counts: such a range
// lies beyond the groove as well, so the end of the int range serves.
int clampToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

double millimetres(const auto& item)
{
    return item.get().value();
}

// Writes the processed block to the walls the way an AudioBuffer copy with
// gain does: 1 copies, 0 clears, anything else scales.
void writeWall(float* destination, const float* source, int count, float gain)
{
    if (gain == 1.0f)
        juce::FloatVectorOperations::copy(destination, source, count);
    else if (gain == 0.0f)
        juce::FloatVectorOperations::clear(destination, count);
    else
        juce::FloatVectorOperations::copyWithMultiply(destination, source, gain, count);
}

// The fixed pre-processing, RIAA pre-emphasis, DC blocker, integrator and DC
// blocker, as three parts that the layout runs as stages one after the other.
std::array<KvAudioProcessorChain, 3> makeFixedProcessors()
{
    using IIR = KvAudioProcessorIIRFilter;
    std::array<KvAudioProcessorChain, 3> parts;
    parts[0].push_back(std::make_unique<KvAudioProcessorRIAAFilter>(KvAudioProcessorRIAAFilter::FilterType::RIAAPre));
    parts[1].push_back(std::make_unique<IIR>(IIR::FilterType::DCBlocker));
    parts[1].push_back(std::make_unique<KvAudioProcessorIntegrator>());
    parts[2].push_back(std::make_unique<IIR>(IIR::FilterType::DCBlocker));
    return parts;
}

// Samples the later stages take at a time: both channels stay in the cache.
constexpr int StageChunk = 8192;
} // namespace

KvGrooveLayoutSteps::KvGrooveLayoutSteps(const KV::Data::KvProjectSettings& settings,
                                         KV::Data::KvGrooveBuffer& groove, KvGrooveLayoutProgram program,
                                         KvGrooveLayoutVariant variant, double sample_rate)
    : m_settings(settings),
      m_groove_buffer(groove),
      m_program(std::move(program)),
      m_variant(variant),
      m_sample_rate(sample_rate)
{
}

void KvGrooveLayoutSteps::run(KV::ThreadPool::KvJobControlObject& job_control)
{
    m_job_control = &job_control;
    KV::Util::KvTimeMeasurement timing("Create Layout");
    setUsedCapacity(0.0);

    const Regions regions = computeRegions();
    timing.addTimestamp("Parameters Initialized.");

    createGroove(regions);
    timing.addTimestamp("Groove Buffer Created.");
    job_control.setProgressValue(10);

    const int audio_start = regions.safety + regions.lead_in;
    const double seconds = m_settings.m_layout_settings.getSecondsPerRevolution();
    const double marker_time = m_settings.m_layout_settings.m_groove_settings.m_marker_time.get().value();
    const double marker_length = marker_time / seconds * regions.revolution;
    const int marker = isCountable(marker_length) ? std::max(0, juce::roundToInt(marker_length)) : 0;

    // Depth and pitch follow the walls as they are written, each on a core
    // of its own when one is spare: the depth limiter and the pitch control
    // look half a revolution ahead, so each waits only for the samples it reads.
    using Link = KV::Threading::KvStagePipeline::Link;
    using Clock = KV::Util::KvTimeMeasurement::Clock;
    bool depth_done = false;
    bool pitch_done = false;
    Clock::time_point audio_end;
    Clock::time_point depth_end;
    Clock::time_point pitch_end;
    std::vector<KV::Threading::KvStagePipeline::Stage> following;
    following.push_back(
        [&](Link& walls, Link& output)
        {
            depth_done = processGrooveDepth(regions.safety, regions.lead_in, regions.program, marker, walls, output);
            depth_end = Clock::now();
        });
    following.push_back(
        [&](Link& depth, Link&)
        {
            pitch_done = processGrooveLayout(regions.safety, regions.lead_in, regions.program, marker, depth);
            pitch_end = Clock::now();
        });
    const bool audio_done = processAudioGroove(audio_start, following, audio_end);

    // The points in the order of the steps: a step ends no earlier than the one it follows.
    depth_end = std::max(depth_end, audio_end);
    pitch_end = std::max(pitch_end, depth_end);
    timing.addTimestamp("Audio Groove Processing Finished.", audio_end);
    job_control.setProgressValue(40);
    if (!audio_done || isCancelled())
        return emptyGroove();
    timing.addTimestamp("Groove Depth Processing Finished.", depth_end);
    job_control.setProgressValue(60);
    if (!depth_done || isCancelled())
        return emptyGroove();
    timing.addTimestamp("Groove Layout Finished.", pitch_end);
    job_control.setProgressValue(80);
    if (!pitch_done || isCancelled())
        return emptyGroove();

    if (m_fragment_mode)
        processFragmentEnd();
    else
        processLeadOut();
    timing.addTimestamp("Lead Out Layout Finished.");
    job_control.setProgressValue(100);
    timing.logTimestamps();
}

double KvGrooveLayoutSteps::revolutionSamples(const KV::Data::KvLayoutSettings& layout, double sample_rate)
{
    return sample_rate * layout.getSecondsPerRevolution();
}

double KvGrooveLayoutSteps::leadInSamples(const KV::Data::KvLayoutSettings& layout,
                                          KvGrooveLayoutVariant::LeadIn lead_in, int revolution)
{
    if (lead_in == KvGrooveLayoutVariant::LeadIn::FromRevolutions)
        return layout.m_groove_settings.m_lead_in_revolutions.get().value() * revolution;
    const auto& record = layout.m_record_settings;
    return (millimetres(record.m_lead_in_start_diameter) * 0.5 - millimetres(record.m_lead_in_end_diameter) * 0.5)
           / millimetres(layout.m_groove_settings.m_lead_in_pitch) * revolution;
}

double KvGrooveLayoutSteps::leadOutSamples(const KV::Data::KvLayoutSettings& layout, double end_radius,
                                           int samples_per_revolution)
{
    return samples_per_revolution
           * ((end_radius - millimetres(layout.m_record_settings.m_lock_out_diameter) * 0.5)
              / millimetres(layout.m_groove_settings.m_lead_out_pitch));
}

KvGrooveLayoutSteps::Regions KvGrooveLayoutSteps::computeRegions() const
{
    const auto& layout = m_settings.m_layout_settings;
    const auto& groove = layout.m_groove_settings;
    const auto& record = layout.m_record_settings;
    const auto& debug = m_settings.m_debug_settings;

    if (!(m_sample_rate > 0.0) || !std::isfinite(m_sample_rate))
        raiseSettingsError("no project sample rate is set");
    const double revolution = revolutionSamples(layout, m_sample_rate);
    // Two samples at least: the controllers look half a revolution ahead.
    if (!isCountable(revolution) || revolution < 2.0)
        raiseSettingsError("a revolution must last at least two samples");

    Regions regions;
    regions.revolution = juce::roundToInt(revolution);
    regions.fragment_mode = m_variant.reads_debug_settings && debug.m_debug_write_groove_fragment.get();
    regions.program = m_program.audio_sample_count;
    if (regions.program < 0)
        raiseSettingsError("the side's audio sample count is negative");

    if (regions.fragment_mode)
    {
        const double fragment = static_cast<double>(debug.m_debug_groove_count.get()) * regions.revolution;
        if (!isCountable(fragment) || fragment < 1.0)
            raiseSettingsError("the groove fragment must last at least one revolution");
        regions.fragment = static_cast<int>(fragment);
        if (!(millimetres(debug.m_debug_groove_pitch) > 0.0) || !(millimetres(debug.m_debug_groove_start_diameter) > 0.0))
            raiseSettingsError("the groove fragment needs a positive pitch and start diameter");
        return regions;
    }

    if (groove.m_safety_groove.get())
        regions.safety = static_cast<int>(1.4 * regions.revolution);

    if (m_variant.lead_in == KvGrooveLayoutVariant::LeadIn::FromDiameters && !(millimetres(groove.m_lead_in_pitch) > 0.0))
        raiseSettingsError("the lead-in pitch must be greater than zero");
    const double lead_in = leadInSamples(layout, m_variant.lead_in, regions.revolution);
    if (!isCountable(lead_in) || juce::roundToInt(lead_in) <= 0)
        raiseSettingsError("the lead-in has no length (the lead-in end diameter must be smaller than the lead-in "
                           "start diameter and the lead-in must last more than zero revolutions)");
    regions.lead_in = juce::roundToInt(lead_in);

    if (!(millimetres(groove.m_lead_out_pitch) > 0.0))
        raiseSettingsError("the lead-out pitch must be greater than zero");
    if (!(millimetres(record.m_lead_in_end_diameter) > millimetres(record.m_audio_end_diameter)))
        raiseSettingsError("the audio end diameter must be smaller than the lead-in end diameter");

    const std::int64_t total = static_cast<std::int64_t>(regions.safety) + regions.lead_in + regions.program;
    if (total > std::numeric_limits<int>::max())
        raiseSettingsError("the side is too long for one groove");
    return regions;
}

void KvGrooveLayoutSteps::createGroove(const Regions& regions)
{
    const auto& layout = m_settings.m_layout_settings;
    const auto& debug = m_settings.m_debug_settings;
    m_revolution = regions.revolution;
    m_fragment_mode = regions.fragment_mode;
    m_fragment_samples = regions.fragment;

    // Cleared in place: a side laid out again keeps its memory.
    m_groove_buffer.setSize(regions.safety + regions.lead_in + regions.program, false);
    m_groove_buffer.lead_out_sample_count = 0;
    if (m_fragment_mode)
        m_groove_buffer.start_radius = static_cast<float>(millimetres(debug.m_debug_groove_start_diameter) * 0.5);
    else
        m_groove_buffer.start_radius =
            static_cast<float>(millimetres(layout.m_record_settings.m_lead_in_start_diameter) * 0.5
                               + 1.4 * (millimetres(layout.m_groove_settings.m_second_width) + 0.01));
    m_groove_buffer.sample_rate = m_sample_rate;
    m_groove_buffer.samples_per_revolution =
        static_cast<int>(std::trunc(m_sample_rate * layout.getSecondsPerRevolution()));
    m_groove_buffer.audio_start_sample = regions.safety + regions.lead_in;
    m_groove_buffer.audio_sample_count = regions.program;
}

bool KvGrooveLayoutSteps::processAudioGroove(int audio_start,
                                             const std::vector<KV::Threading::KvStagePipeline::Stage>& following,
                                             KV::Util::KvTimeMeasurement::Clock::time_point& finished)
{
    const auto& lathe = m_settings.m_layout_settings.m_lathe_settings;
    const double velocity = lathe.m_peak_velocity.get().value();
    const double sensitivity = lathe.m_input_sensitivity.get().value();
    const double input_gain = sensitivity < 100.0 ? std::pow(10.0, -0.05 * sensitivity) : 0.0;
    const bool bypass =
        m_variant.reads_debug_settings && m_settings.m_debug_settings.m_debug_bypass_pre_processing.get();

    auto fixed = makeFixedProcessors();
    for (auto& part : fixed)
        prepareToPlayAll(part, m_sample_rate, -1);
    KvAudioProcessorChain side_chain;
    if (m_program.side_effects != nullptr)
        side_chain = m_program.side_effects->createAudioProcessors();
    prepareToPlayAll(side_chain, m_sample_rate, -1);

    // Velocity in cm/s at 1 kHz to wall excursion in mm: v * 10 * sqrt(2) / (2 pi * 1000).
    const auto wall_scale = static_cast<float>(velocity * 10.0 * 1.4142135623730951 / 6283.185307179586 * input_gain);
    const std::int64_t program_end = static_cast<std::int64_t>(audio_start) + m_groove_buffer.audio_sample_count;
    float* walls[2] = {m_groove_buffer.getWritePointer(Data::KvGrooveBuffer::kLeft), m_groove_buffer.getWritePointer(Data::KvGrooveBuffer::kRight)};

    // Three stages, each over the groove in order, on their own cores when
    // some are spare. The first takes the audio one revolution at a time
    // through the effects and the RIAA pre-emphasis and leaves it in the
    // walls; the next ones take it from there through the rest of the fixed
    // processing, the last one writing the scaled walls. The filters keep
    // their state across blocks and tracks, and a cancel is seen within a
    // revolution. Stages publish samples done from the start of the audio.
    // Without cores to spare, the first stage does all of it, revolution by revolution.
    using KV::Threading::KvStagePipeline;
    const bool staged = KvStagePipeline::hasCoresFor(static_cast<int>(fixed.size() + following.size()));
    bool completed = true;
    std::vector<KvStagePipeline::Stage> stages;
    stages.push_back(
        [&](KvStagePipeline::Link&, KvStagePipeline::Link& output)
        {
            const int block = m_revolution;
            juce::AudioBuffer<float> work(2, block);
            std::int64_t position = audio_start;
            for (const auto& track : m_program.tracks)
            {
                if (track.audio == nullptr || !completed)
                    continue;
                const juce::AudioBuffer<float>& audio = *track.audio;
                const int length = audio.getNumSamples();
                KvAudioProcessorChain track_chain;
                if (track.effects != nullptr)
                    track_chain = track.effects->createAudioProcessors();
                prepareToPlayAll(track_chain, m_sample_rate, block);

                for (int offset = 0; offset < length && completed; offset += block)
                {
                    const int count = std::min(block, length - offset);
                    const std::int64_t first = position + offset;
                    // Audio beyond the side's sample count has no place in the groove.
                    const std::int64_t writable = std::min<std::int64_t>(count, program_end - first);
                    if (writable <= 0)
                        break;
                    work.setSize(2, count, false, false, true);
                    for (int channel = 0; channel < 2; ++channel)
                    {
                        const int source = std::min(channel, audio.getNumChannels() - 1);
                        if (source >= 0)
                            work.copyFrom(channel, 0, audio, source, offset, count);
                        else
                            work.clear(channel, 0, count);
                    }
                    if (!bypass)
                    {
                        processBlockAll(side_chain, work);
                        processBlockAll(track_chain, work);
                        for (std::size_t part = 0; part < (staged ? 1 : fixed.size()); ++part)
                            processBlockAll(fixed[part], work);
                    }
                    for (int channel = 0; channel < 2; ++channel)
                        writeWall(walls[channel] + first, work.getReadPointer(channel), static_cast<int>(writable),
                                  staged ? 1.0f : wall_scale);
                    output.publish(first + writable - audio_start);
                    completed = !isCancelled();
                }
                releaseResourcesAll(track_chain);
                position += length;
            }
        });
    for (std::size_t part = 1; staged && part < fixed.size(); ++part)
    {
        const bool last = part + 1 == fixed.size();
        stages.push_back(
            [&, part, last](KvStagePipeline::Link& input, KvStagePipeline::Link& output)
            {
                juce::AudioBuffer<float> work(2, StageChunk);
                KvStagePipeline::follow(
                    input, output, StageChunk,
                    [&](std::int64_t begin, std::int64_t end)
                    {
                        const auto count = static_cast<int>(end - begin);
                        work.setSize(2, count, false, false, true);
                        for (int channel = 0; channel < 2; ++channel)
                            work.copyFrom(channel, 0, walls[channel] + audio_start + begin, count);
                        if (!bypass)
                            processBlockAll(fixed[part], work);
                        for (int channel = 0; channel < 2; ++channel)
                            writeWall(walls[channel] + audio_start + begin, work.getReadPointer(channel), count,
                                      last ? wall_scale : 1.0f);
                    });
            });
    }
    // The last of them is where the walls are done.
    stages.back() = [&finished, last = std::move(stages.back())](KvStagePipeline::Link& input,
                                                                 KvStagePipeline::Link& output)
    {
        last(input, output);
        finished = KV::Util::KvTimeMeasurement::Clock::now();
    };
    stages.insert(stages.end(), following.begin(), following.end());
    KvStagePipeline::run(stages);

    for (auto& part : fixed)
        releaseResourcesAll(part);
    releaseResourcesAll(side_chain);
    return completed;
}

bool KvGrooveLayoutSteps::processGrooveDepth(int safety, int lead_in, int program, int marker,
                                             KV::Threading::KvStagePipeline::Link& walls,
                                             KV::Threading::KvStagePipeline::Link& output)
{
    const auto& layout = m_settings.m_layout_settings;
    const auto& groove = layout.m_groove_settings;
    KvGrooveProfiles profiles(m_groove_buffer, m_sample_rate, m_revolution, [this]() { return isCancelled(); });
    const int total = safety + lead_in + program;
    const int audio_start = safety + lead_in;

    const double basic_depth = millimetres(groove.m_basic_width) * 0.5;
    profiles.setDepth(0, total, false, false, basic_depth);

    // The stretches cut at the second width, in the order they are added.
    struct Stretch
    {
        int start = 0;
        int count = 0;
        bool fade_in = false;
        bool fade_out = false;
    };
    std::vector<Stretch> stretches;
    if (groove.m_safety_groove.get())
        stretches.push_back({0, safety, false, false});
    if (lead_in > 0 && groove.m_lead_in_second_width.get())
        stretches.push_back({safety, lead_in, false, true});
    if (groove.m_marker_second_width.get())
        for (const int start : markerStarts(audio_start, marker))
            stretches.push_back({start, marker, true, true});
    const double extra_depth = millimetres(groove.m_second_width) * 0.5 - basic_depth;
    std::size_t added = 0;
    // A stretch is added once the limiter has passed it (the limiter reads
    // only ahead); the depth is final up to the first stretch still to come.
    auto finalUpTo = [&](std::int64_t done)
    {
        for (; added < stretches.size()
               && static_cast<std::int64_t>(stretches[added].start) + stretches[added].count <= done;
             ++added)
        {
            const auto& stretch = stretches[added];
            profiles.addDepth(stretch.start, stretch.count, stretch.fade_in, stretch.fade_out, extra_depth);
        }
        std::int64_t bound = done;
        for (std::size_t k = added; k < stretches.size(); ++k)
            bound = std::min<std::int64_t>(bound, stretches[k].start);
        return bound;
    };
    // The walls rest outside the audio; within it they are done as far as
    // the walls' stage says, and all of them once it has ended (a track
    // without audio leaves its walls at rest; after a cancel or an error the
    // depth is not used).
    auto waitForWalls = [&](std::int64_t needed)
    { walls.waitFor(std::clamp<std::int64_t>(needed - audio_start, 0, program)); };

    if (layout.m_pitch_control_settings.m_automation_enabled.get())
    {
        const double floor =
            basic_depth - millimetres(layout.m_pitch_control_settings.m_min_depth_reduction) * 0.5;
        // Depth published is final there, and so are the walls.
        profiles.setFlow(
            [&](std::int64_t done, std::int64_t needed)
            {
                waitForWalls(needed);
                output.publish(finalUpTo(done));
                return true;
            });
        if (!profiles.limitDepth(0, total, floor))
            return false;
    }
    waitForWalls(total);
    // Stretches the track lengths put past the end are added as far as they reach.
    finalUpTo(std::numeric_limits<std::int64_t>::max());
    output.publish(total);
    return true;
}

bool KvGrooveLayoutSteps::processGrooveLayout(int safety, int lead_in, int program, int marker,
                                              KV::Threading::KvStagePipeline::Link& depth)
{
    const auto& layout = m_settings.m_layout_settings;
    const auto& groove = layout.m_groove_settings;
    const auto& control = layout.m_pitch_control_settings;
    KvGrooveProfiles profiles(m_groove_buffer, m_sample_rate, m_revolution, [this]() { return isCancelled(); });
    const int total = safety + lead_in + program;
    // Depth and walls published by the depth's stage are final.
    auto readyUpTo = [&depth](std::int64_t needed) { return depth.waitFor(needed) >= needed; };

    if (groove.m_safety_groove.get())
        profiles.setPitch(0, safety, false, false, millimetres(groove.m_second_width) + 0.01);
    profiles.setPitch(safety, lead_in, true, false, millimetres(groove.m_lead_in_pitch));

    // The markers widen the pitch once the pitch control no longer reads
    // there (it reads half a revolution behind what it writes).
    const std::vector<int> marker_starts = markerStarts(safety + lead_in, marker);
    const double marker_pitch = millimetres(groove.m_marker_pitch);
    std::size_t widened = 0;
    auto widenUpTo = [&](std::int64_t behind)
    {
        for (; widened < marker_starts.size()
               && static_cast<std::int64_t>(marker_starts[widened]) + marker <= behind;
             ++widened)
            profiles.addPitch(marker_starts[widened], marker, true, true, marker_pitch);
    };

    if (m_fragment_mode)
    {
        // Growing the groove may move it: only once nothing else writes to it.
        if (!readyUpTo(total))
            return false;
        // The fragment may be longer than the program: the groove grows first.
        if (m_groove_buffer.getNumSamples() < m_fragment_samples)
            m_groove_buffer.setSize(m_fragment_samples, true);
        profiles.setPitch(0, m_fragment_samples, false, false,
                          millimetres(m_settings.m_debug_settings.m_debug_groove_pitch));
    }
    else if (control.m_automation_enabled.get())
    {
        const KvLandPredictionWeights weights =
            m_variant.weighted_land_prediction
                ? KvLandPredictionWeights::fromOffsets(control.m_lateral_offset.get().value(),
                                                       control.m_vertical_offset.get().value())
                : KvLandPredictionWeights{};
        // The lead-out follows the program: its first turn, walls at rest and
        // cut at its full width, is what the last program turn must keep its
        // land to.
        const double lead_out_depth = millimetres(groove.m_lead_out_second_width.get() ? groove.m_second_width
                                                                                       : groove.m_basic_width)
                                      * 0.5;
        const int half = m_revolution / 2;
        profiles.setFlow(
            [&](std::int64_t done, std::int64_t needed)
            {
                if (!readyUpTo(needed))
                    return false;
                widenUpTo(done - half);
                return true;
            });
        if (!profiles.controlPitch(safety + lead_in, program, millimetres(control.m_min_land), weights,
                                   lead_out_depth))
            return false;
    }
    else
    {
        profiles.setPitch(safety + lead_in, program, true, false,
                          millimetres(groove.m_basic_width) + millimetres(control.m_min_land));
    }
    widenUpTo(std::numeric_limits<std::int64_t>::max());
    return true;
}

std::vector<int> KvGrooveLayoutSteps::markerStarts(int audio_start, int marker) const
{
    std::vector<int> starts;
    std::int64_t position = audio_start;
    for (std::size_t i = 0; i + 1 < m_program.tracks.size(); ++i)
    {
        position += m_program.tracks[i].sample_count;
        starts.push_back(clampToInt(position - marker));
    }
    return starts;
}

void KvGrooveLayoutSteps::processLeadOut()
{
    const auto& layout = m_settings.m_layout_settings;
    const auto& groove = layout.m_groove_settings;
    const auto& record = layout.m_record_settings;
    auto& buffer = m_groove_buffer;

    const int end = buffer.getNumSamples();
    buffer.processRadius(0, end);
    const double audio_end_radius = millimetres(record.m_audio_end_diameter) * 0.5;
    const double lead_in_end_radius = millimetres(record.m_lead_in_end_diameter) * 0.5;
    const double last_radius = buffer.getRadius(end - 1);
    const double capacity = (lead_in_end_radius - last_radius) / (lead_in_end_radius - audio_end_radius);

    if (capacity > 1.0)
    {
        const int excess = std::max(1, juce::roundToInt((capacity - 1.0) * 100.0));
        const KvSourceLocationInfo location(__FILE__, __LINE__, std::string(m_variant.class_name) + "::processLeadOut");
        using namespace KV::ErrorHandling;
        KvConditionVerifier<ErrorCode::Processing::LayoutOverrun> verifier(std::to_string(excess),
                                                                            m_program.label.toStdString());
        verifier.verify(location, false);
        verifier.throwError();
        throw KvError(std::string(), verifier.getErrorData());
    }

    const double basic_depth = millimetres(groove.m_basic_width) * 0.5;
    const int lock_out = buffer.samples_per_revolution;
    if (const auto finding = KvGrooveSettingsCheck::findLeadOutOutOfRange(m_settings, last_radius, lock_out,
                                                                            m_program.label.toStdString()))
    {
        // A groove that cannot be laid out must not stand for the new settings.
        emptyGroove();
        KvGrooveSettingsCheck::raise(*finding, KV_SOURCE_LOCATION);
    }
    const double lead_out = leadOutSamples(layout, last_radius, lock_out);
    if (!isCountable(lead_out) || juce::roundToInt(lead_out) <= 0)
        raiseSettingsError("the lead-out has no length");
    const int lead_out_samples = juce::roundToInt(lead_out);
    if (static_cast<std::int64_t>(end) + lock_out + lead_out_samples > std::numeric_limits<int>::max())
        raiseSettingsError("the side is too long for one groove");

    buffer.setSize(end + lock_out + lead_out_samples, true);
    buffer.lead_out_sample_count = lock_out + lead_out_samples;

    KvGrooveProfiles profiles(buffer, m_sample_rate, m_revolution);
    profiles.setDepth(end, lock_out + lead_out_samples, false, false, basic_depth);
    const double extra_depth = millimetres(groove.m_second_width) * 0.5 - basic_depth;
    if (groove.m_lead_out_second_width.get())
        profiles.addDepth(end, lock_out + lead_out_samples, true, false, extra_depth);
    else
        profiles.addDepth(end + lead_out_samples, lock_out, true, false, extra_depth);
    profiles.setPitch(end, lead_out_samples, true, true, millimetres(groove.m_lead_out_pitch));
    buffer.processRadius(end, lock_out + lead_out_samples);
    setUsedCapacity(capacity);
}

void KvGrooveLayoutSteps::processFragmentEnd()
{
    m_groove_buffer.setSize(m_fragment_samples, true);
    m_groove_buffer.audio_start_sample = 0;
    m_groove_buffer.audio_sample_count = m_fragment_samples;
    m_groove_buffer.lead_out_sample_count = 0;
    m_groove_buffer.processRadius(0, m_fragment_samples);
}

bool KvGrooveLayoutSteps::isCancelled() const
{
    return m_job_control != nullptr && m_job_control->m_cancelled.load();
}

void KvGrooveLayoutSteps::emptyGroove() const
{
    m_groove_buffer.setSize(0, false);
}

void KvGrooveLayoutSteps::setUsedCapacity(double value) const
{
    if (m_program.set_used_capacity)
        m_program.set_used_capacity(value);
}

void KvGrooveLayoutSteps::raiseSettingsError(const std::string& reason) const
{
    // A groove that cannot be laid out must not stand for the new settings.
    emptyGroove();
    KvGrooveConfigurationError::raise(KV_SOURCE_LOCATION, "Groove layout of side " + m_program.label.toStdString()
                                                              + " impossible with the current settings: " + reason
                                                              + ".");
}
} // namespace KV::SignalProcessing
