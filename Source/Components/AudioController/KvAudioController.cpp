/*
 * Plays the current side of a project: the audio thread copies samples from a published layout,
 * runs them through the effect chains and meters them, while the message thread moves the playhead
 * and builds new layouts and chains. The two meet in atomics and published objects, so rendering
 * takes no project lock. Entering the disc layout state prepares everything for playing; leaving a
 * state halts playback, withdraws the layout and waits for a running block. Reads of the project
 * go through readProject, which tries the lock once and can queue a retry.
 */
#include "Components/AudioController/KvAudioController.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <typeinfo>
#include <utility>

#include "Components/AudioDevice/KvIAudioDeviceHandler.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/ProjectData/Tracks/KvStereoBuffer.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Audio
{
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
using StateMachineClient::StateId;

namespace
{
// The controller's class is exempted from the project-data lock (a lock made
// in its member functions never waits, and never holds), so its reads of the
// project take the real lock here, outside the class, as a try.
bool tryReadUnderLock(const std::function<void(const KV::ProjectHandling::KvProjectDataAccess&)>& read)
{
    // Constructed without locking, so that tryLock decides whether the read happens. The access is
    // handed out only while this object is in scope and must not be kept by the callback.
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Read))
        return false;
    read(lock.getAccess());
    return true;
}

// A view of `count` samples from `offset` of the buffer's first two channels,
// without copying or allocating.
template <class Function>
void withChannelView(juce::AudioBuffer<float>& buffer, int offset, int count, Function&& function) noexcept
{
    // The view points into the caller's buffer, so effects applied to it change the output
    // directly. Asking for write pointers also takes away the buffer's cleared mark, which
    // updateMetersAndOverload relies on to find a peak.
    const int channels = std::min(buffer.getNumChannels(), KV::Data::KvStereoBuffer::ChannelCount);
    float* pointers[KV::Data::KvStereoBuffer::ChannelCount] = {};
    for (int c = 0; c < channels; ++c)
        pointers[c] = buffer.getWritePointer(c, offset);
    juce::AudioBuffer<float> view(pointers, channels, count);
    function(view);
}

// Copies what the source holds of [position, position + count) to the output
// at `offset`; the rest of the span stays as it is (silent).
void copySource(juce::AudioBuffer<float>& buffer, int offset, const KvAudioPlaybackLayout::Source& source,
                std::int64_t position, int count) noexcept
{
    if (position < 0 || position >= source.available)
        return;
    // With 100 samples available, position 90 and a count of 64, 10 samples are copied. The
    // difference is taken in 64 bits, and the result fits an int because it is at most count.
    const int readable = static_cast<int>(std::min<std::int64_t>(count, source.available - position));
    if (readable <= 0)
        return;
    buffer.copyFrom(0, offset, source.left + position, readable);
    // A mono output gets the left channel alone.
    if (buffer.getNumChannels() > 1)
        buffer.copyFrom(1, offset, source.right + position, readable);
}

int clampToInt(double value) noexcept
{
    // clamp would pass NaN through, and converting NaN or a value beyond the range of int is
    // undefined.
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}
} // namespace

KvAudioController::KvAudioController()
{
    m_audio_device_handler = InterfaceManager().getInterface<KvIAudioDeviceHandler>();
    m_lock_control.setOwnerTypeName(typeid(KvAudioController).name());
    m_lock_control.addControlItem(KV_SOURCE_LOCATION);

    using KV::Messaging::KvMessageHandler;
    KvMessageHandler::registerMessageCallback(this, &KvAudioController::handleMessageProjectSampleRateChanged);
    KvMessageHandler::registerMessageCallback(this, &KvAudioController::handleMessageLayoutSettingsChanged);
    KvMessageHandler::registerMessageCallback(this, &KvAudioController::handleMessageEffectSettingsChanged);

    m_sample_rate.store(KvSampleRateHandler::getSampleRate());
    // Used when the config item is not found. The level in decibels becomes an amplitude: 4 dB
    // gives about 1.58. At -100 dB or below the threshold is 0, so any sound at all counts as an
    // overload.
    double limit_db = 4.0;
    if (const auto* item = KV::Config::findConfigItem<12>())
        limit_db = item->get();
    m_overload_threshold = limit_db > -100.0 ? std::pow(10.0, limit_db * 0.05) : 0.0;
    updateInputSensitivity();

    m_audio_device_handler->getAudioDeviceManager().addAudioCallback(&m_audio_source_player);
    // Comes last, because blocks may arrive as soon as the player has its source; the rate,
    // threshold and gain they use are set by then.
    m_audio_source_player.setSource(this);
}

KvAudioController::~KvAudioController()
{
    stopListening();
    // Waits for a running block; afterwards no callback reaches this object.
    m_audio_source_player.setSource(nullptr);
    m_audio_device_handler->getAudioDeviceManager().removeAudioCallback(&m_audio_source_player);
}

void KvAudioController::prepareToPlay(int, double sampleRate)
{
    for (auto& meter : m_meters)
        meter.prepare(sampleRate);
}

// ---- audio thread -----------------------------------------------------------

void KvAudioController::getNextAudioBlock(const juce::AudioSourceChannelInfo& bufferToFill)
{
    // Lives for the whole block, early returns included, so haltAndWaitForCallback can tell when
    // this block has stopped using the layout and chains.
    KvAudioCallbackEpoch::Scope scope(m_callback_epoch);
    if (bufferToFill.buffer == nullptr)
        return;
    auto& buffer = *bufferToFill.buffer;
    const int offset = std::max(0, bufferToFill.startSample);
    // Keeps the span inside the buffer: with 512 samples in it, a start of 500 and 64 asked for,
    // 12 are filled.
    const int count = std::clamp(bufferToFill.numSamples, 0, std::max(0, buffer.getNumSamples() - offset));
    // Silencing the span first means that the returns below, and positions outside every track,
    // need no clearing of their own.
    if (!buffer.hasBeenCleared())
        bufferToFill.clearActiveBufferRegion();
    if (!m_playing.load() || buffer.getNumChannels() < 1)
        return;

    // Fetched once, so the entire block is rendered from one layout even when another is published
    // meanwhile.
    const KvAudioPlaybackLayout* layout = m_layout.get();
    if (layout == nullptr)
    {
        // No side to read (playback was started outside the disc layout state).
        haltPlayback();
        return;
    }

    const int side_length = layout->getSideSampleCount();
    // A side of 1000 samples in blocks of 256 plays from 0, 256 and 512 and stops at 768, since
    // 1000 - 256 is 744. Taking count off the length in 64 bits avoids overflow near the top of
    // the int range.
    if (static_cast<std::int64_t>(m_playhead_position.load()) >= static_cast<std::int64_t>(side_length) - count)
    {
        // The last partial block of the side is not played.
        m_playhead_position.store(side_length - 1);
        haltPlayback();
        return;
    }

    if (m_play_analog_preview.load())
        renderPreview(buffer, offset, count, *layout);
    else
        renderMaster(buffer, offset, count, *layout);

    updateMetersAndOverload(buffer, offset, count);
    // The output is silenced only after metering, so the meters go on showing a muted signal. An
    // overload lasts beyond this block: haltPlayback resets it.
    if (m_muted.load() || m_overload.load())
        bufferToFill.clearActiveBufferRegion();
}

void KvAudioController::renderPreview(juce::AudioBuffer<float>& buffer, int offset, int count,
                                      const KvAudioPlaybackLayout& layout) noexcept
{
    // The preview is copied as it is, past the effect chains and the track lookup, so
    // m_current_track is not updated here. The playhead moves on by the full count even where the
    // preview holds fewer samples.
    copySource(buffer, offset, layout.getPreview(), m_playhead_position.load(), count);
    m_playhead_position.fetch_add(count);
}

void KvAudioController::renderMaster(juce::AudioBuffer<float>& buffer, int offset, int count,
                                     const KvAudioPlaybackLayout& layout) noexcept
{
    // Fetched once per block; a null pointer means that the audio passes without those effects.
    auto* side_chain = m_side_effects.get();
    auto* track_chains = m_track_effects.get();
    const auto& tracks = layout.getTracks();

    // One part per track the block touches, each through the side chain and
    // then its own track's chain.
    int done = 0;
    while (done < count)
    {
        // Read anew for each part, because the message thread may move the playhead during the
        // block; the next part then continues from the new place.
        const int position = m_playhead_position.load();
        const int track_index = updateCurrentTrack(layout, position);
        // A block of 512 at position 900, with a track ending at 1000, becomes a part of 100 and a
        // part of 412 if the next track is long enough. contains() ensures that at least one
        // sample is left in the track, so each round makes progress.
        int part = count - done;
        const KvAudioPlaybackLayout::Track* track = nullptr;
        if (track_index >= 0 && track_index < static_cast<int>(tracks.size())
            && tracks[static_cast<std::size_t>(track_index)].range.contains(position))
        {
            track = &tracks[static_cast<std::size_t>(track_index)];
            part = std::min(part, track->range.getEnd() - position);
        }

        // Positions outside every track (a side length that disagrees with its
        // tracks) stay silent.
        if (track != nullptr)
        {
            copySource(buffer, offset + done, track->audio, position - track->range.getStart(), part);
            withChannelView(buffer, offset + done, part,
                            [&](juce::AudioBuffer<float>& view)
                            {
                                if (side_chain != nullptr)
                                    KV::SignalProcessing::processBlockAll(*side_chain, view);
                                // Chains and layout are published separately, so the list of
                                // chains may be shorter than the list of tracks for a while; a
                                // track without a chain gets only the side's effects.
                                if (track_chains != nullptr
                                    && track_index < static_cast<int>(track_chains->size()))
                                    KV::SignalProcessing::processBlockAll(
                                        (*track_chains)[static_cast<std::size_t>(track_index)], view);
                            });
        }
        m_playhead_position.fetch_add(part);
        done += part;
    }
}

void KvAudioController::updateMetersAndOverload(juce::AudioBuffer<float>& buffer, int offset, int count) noexcept
{
    // A mono buffer feeds its one channel to both meters.
    const int right = buffer.getNumChannels() > 1 ? 1 : 0;
    m_meters[0].process(buffer.getReadPointer(0, offset), count);
    m_meters[1].process(buffer.getReadPointer(right, offset), count);

    float peak = 0.0f;
    // A buffer marked as cleared holds only zeros, so its peak is 0 without a search.
    if (!buffer.hasBeenCleared())
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax(buffer.getReadPointer(c, offset), count);
            // The minimum is negated so that negative swings count as well: samples between -1.7
            // and 1.2 give a peak of 1.7.
            peak = std::max({peak, -range.getStart(), range.getEnd()});
        }
    if (static_cast<double>(peak) > m_overload_threshold)
        m_overload.store(true);
}

int KvAudioController::updateCurrentTrack(const KvAudioPlaybackLayout& layout, int position) noexcept
{
    const int current = m_current_track.load();
    const int next = layout.findTrack(position, current);
    // Storing only on a change spares the shared atomic a write for each part of each block.
    if (next != current)
        m_current_track.store(next);
    return next;
}

void KvAudioController::haltPlayback() noexcept
{
    // Called from both threads, and leaves the playhead and the published layout alone; callers
    // that want either changed do it themselves.
    m_playing.store(false);
    m_overload.store(false);
    for (auto& meter : m_meters)
        meter.reset();
}

// ---- message thread -----------------------------------------------------------

void KvAudioController::haltAndWaitForCallback()
{
    // The flag and the layout go before the wait starts, so a block that begins during it finds
    // nothing to play and waiting for the one already running is enough.
    haltPlayback();
    m_layout.publish(nullptr);

    // A block that started before the stop may still read the old side; the
    // caller goes on (and the state machine changes the side) only after it.
    const auto deadline = std::chrono::steady_clock::now() + callback_exit_timeout;
    bool left = m_callback_epoch.waitUntilLeft(callback_exit_timeout);
    auto& callback_lock = m_audio_device_handler->getAudioDeviceManager().getAudioCallbackLock();
    // The device manager holds this lock while it runs its audio callbacks, so entering it once
    // shows that its own callback has ended too. Trying instead of blocking keeps the wait
    // bounded, and it ends at the deadline set above rather than getting a second full time-out.
    while (left && !callback_lock.tryEnter())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            left = false;
        std::this_thread::yield();
    }
    // At this point left is true only if tryEnter succeeded, so the lock is released exactly when
    // it is held.
    if (left)
        callback_lock.exit();
    else
        KV_LOG(Error, Audio, "The audio callback did not end within " << static_cast<int>(callback_exit_timeout.count())
                                                                       << " ms while playback stopped.");
    m_layout.collect();
}

void KvAudioController::startPlayback()
{
    // No side to play while one is being changed (its layout is withdrawn
    // until the state is entered again): refused, as the audio thread would
    // drop it anyway.
    if (m_layout.get() == nullptr)
    {
        KV_LOG(Info, Audio, "Playback not started: no side is ready to play.");
        return;
    }
    int side_length = 0;
    // No retry is given: when the project is busy, playback stays stopped rather than starting by
    // itself later.
    if (!readProject([&side_length](const auto& access) {
            side_length = access.getCurrentSideConst().getMetadataRefConst().m_audio_sample_count.get();
        }, nullptr))
        return;

    // The audio thread leaves the playhead on the last sample when a side ends, so starting again
    // from there begins at 0.
    if (static_cast<std::int64_t>(m_playhead_position.load()) >= static_cast<std::int64_t>(side_length) - 1)
        rewindToStart();

    const double project_rate = m_sample_rate.load();
    const double device_rate = m_audio_device_handler->getDeviceSampleRate();
    if (device_rate != project_rate || std::isnan(device_rate) || std::isnan(project_rate))
        m_audio_device_handler->setDeviceSampleRate(project_rate, true);

    // Noted for returnToLastPlayPosition before m_playing lets the audio thread move the playhead
    // on.
    m_last_play_position = m_playhead_position.load();
    m_playing.store(true);
}

void KvAudioController::stopPlayback()
{
    // Does not wait for a running block and keeps the layout published, so playback can go on from
    // the same place.
    haltPlayback();
}

void KvAudioController::setPlayheadPosition(int position)
{
    // The bound is the side length last stored by checkPlayheadPosition, so no project read is
    // needed. The length itself is allowed: with 1000 samples, 1200 becomes 1000, from where
    // startPlayback rewinds.
    const int bound = std::max(0, m_side_sample_count);
    const int value = std::clamp(position, 0, bound);
    m_playhead_position.exchange(value);
    m_last_play_position = value;
    updateTrackEffects();
    postPositionChanged();
}

void KvAudioController::offsetPlayheadBy(double samples)
{
    // Halves go to the even neighbour (the default rounding mode).
    const double target = static_cast<double>(m_playhead_position.load()) + std::nearbyint(samples);
    // The sum is made in double and limited before it becomes an int, so a huge offset ends at an
    // edge of the side instead of overflowing.
    setPlayheadPosition(clampToInt(target));
}

void KvAudioController::offsetPlayheadPosition(int samples)
{
    offsetPlayheadBy(static_cast<double>(samples));
}

void KvAudioController::offsetPlayheadPositionSeconds(double seconds)
{
    offsetPlayheadBy(seconds * m_sample_rate.load());
}

void KvAudioController::offsetPlayheadPositionRevolutions(int revolutions)
{
    double seconds = 0.0;
    if (!readProject([&seconds](const auto& access) {
            seconds = access.getProjectSettingsConst().m_layout_settings.getSecondsPerRevolution();
        }, nullptr))
        return;
    // At 1.8 seconds per revolution and 48000 Hz, one revolution is 86400 samples; a negative
    // count moves back.
    offsetPlayheadBy(seconds * revolutions * m_sample_rate.load());
}

void KvAudioController::stepPlayhead(bool forward)
{
    const auto keys = juce::ModifierKeys::getCurrentModifiers();
    // The step is in milliseconds: 1 plain, 10 with Alt, 100 with Shift and 1000 with both,
    // negative when going back. At 48000 Hz a plain step is 48 samples.
    const int k = (keys.isShiftDown() ? 100 : 1) * (forward ? 1 : -1) * (keys.isAltDown() ? 10 : 1);
    offsetPlayheadBy(k * 0.001 * m_sample_rate.load());
}

void KvAudioController::skipPlayhead(bool forward)
{
    const std::int64_t playhead = m_playhead_position.load();
    // Targets for when no track matches: the maximum is cut to the side's length by
    // setPlayheadPosition.
    std::int64_t target = forward ? std::numeric_limits<int>::max() : 0;
    if (!readProject([&](const auto& access) {
            std::int64_t sum = 0;
            for (const auto& track : access.getCurrentSideConst().getTracksRefConst())
            {
                const std::int64_t start = sum;
                sum += track.getSampleCount();
                // With tracks of 100 and 200 samples and the playhead at 150, forward goes to 300
                // and back to 100. At exactly 100, forward still goes to 300, but back goes to 0,
                // so repeated skips back do not stick at a boundary.
                if (forward ? sum > playhead : sum >= playhead)
                {
                    target = forward ? sum : start;
                    break;
                }
            }
        }, nullptr))
        return;
    setPlayheadPosition(static_cast<int>(std::clamp<std::int64_t>(target, 0, std::numeric_limits<int>::max())));
}

void KvAudioController::returnToLastPlayPosition()
{
    setPlayheadPosition(m_last_play_position);
}

float KvAudioController::getCurrentVUValue(int channel)
{
    if (channel < 0 || channel >= KV::Data::KvStereoBuffer::ChannelCount)
    {
        KV_ASSERT(!"channel < KvStereoBuffer::ChannelCount");
        return -1.0f;
    }
    // While nothing plays the result is -1, the same as for a channel out of range.
    if (!m_playing.load())
        return -1.0f;
    return static_cast<float>(static_cast<double>(m_meters[channel].readVU()) * m_input_sensitivity_gain.load());
}

float KvAudioController::getCurrentPeakHoldValue(int channel)
{
    if (channel < 0 || channel >= KV::Data::KvStereoBuffer::ChannelCount)
    {
        KV_ASSERT(!"channel < KvStereoBuffer::ChannelCount");
        return -1.0f;
    }
    if (!m_playing.load())
        return -1.0f;
    return static_cast<float>(static_cast<double>(m_meters[channel].readPeakHold()) * m_input_sensitivity_gain.load());
}

bool KvAudioController::readClipped(int channel)
{
    if (channel < 0 || channel >= KV::Data::KvStereoBuffer::ChannelCount)
    {
        KV_ASSERT(!"channel < KvStereoBuffer::ChannelCount");
        return false;
    }
    // Unlike the two levels, this can be read while playback is stopped.
    return m_meters[channel].readClipped();
}

void KvAudioController::updateSideEffects()
{
    std::unique_ptr<KV::SignalProcessing::KvAudioProcessorChain> chain;
    // Only the building happens under the lock; the chain is prepared afterwards and published
    // when complete, so the audio thread does not meet a half-prepared one. The function names
    // itself as the retry, so a busy project has the whole step repeated.
    if (!readProject([&chain](const auto& access) {
            chain = std::make_unique<KV::SignalProcessing::KvAudioProcessorChain>(
                access.getCurrentSideConst().getEffectsContainerRefConst().createAudioProcessors());
        }, &KvAudioController::updateSideEffects))
        return;
    KV::SignalProcessing::prepareToPlayAll(*chain, m_sample_rate.load(), -1);
    m_side_effects.publish(std::move(chain));
}

// True means that the read ran, false that it did not, so a caller that needs the result must
// leave on false. A null retry gives the read up for good.
bool KvAudioController::readProject(const std::function<void(const KV::ProjectHandling::KvProjectDataAccess&)>& read,
                                    KvBusyRetry::Read again)
{
    // A caller that holds the lock with its thread recorded is read under
    // its lock; otherwise the read takes the lock itself, without waiting.
    const AccessType held = KvProjectDataLock::getThreadAccessType();
    if (held != AccessType::Unknown)
    {
        read(KvProjectDataLock::getAccessWithoutLocking(held));
        return true;
    }
    if (tryReadUnderLock(read))
        return true;
    // Another thread writes (or this one holds the lock unrecorded, as a
    // groove run does): nothing read now, again a moment later if asked.
    KV_LOG(Debug, DataLock,
           "Try Lock Failed at " << KV_SOURCE_LOCATION.getText()
                                 << (again != nullptr ? ": read again later." : ": nothing done."));
    // Retries are queued on the message thread only: they use its timer, and the pending list has
    // no lock.
    if (again != nullptr && juce::MessageManager::existsAndIsCurrentThread())
        m_busy_retry.add(again);
    return false;
}

void KvAudioController::KvBusyRetry::add(Read read)
{
    // A read waits in the list at most once however often it fails. Starting the timer again
    // restarts its 50 ms, so reads that fail close together are repeated together.
    if (std::find(m_pending.begin(), m_pending.end(), read) == m_pending.end())
        m_pending.push_back(read);
    startTimer(50);
}

void KvAudioController::KvBusyRetry::clear()
{
    stopTimer();
    m_pending.clear();
}

void KvAudioController::KvBusyRetry::timerCallback()
{
    KV::ErrorHandling::KvTryCatchWrappedCallable([this] {
        // The timer stops before the reads run, because a read that fails again restarts it
        // through add. The list is emptied first for the same reason: add may then append to it
        // while the old entries are walked.
        stopTimer();
        // Each read on its own, so one that fails loses none of the others; a
        // read that finds the project busy again adds itself anew.
        for (const Read read : std::exchange(m_pending, {}))
            KV::ErrorHandling::KvTryCatchWrappedCallable([this, read] { (m_owner.*read)(); })();
    })();
}

void KvAudioController::updateTrackEffects()
{
    // Every track's chain is built here, so the audio thread finds the next
    // track's chain ready at a track boundary.
    auto chains = std::make_unique<KvAudioTrackChains>();
    // Chains are added in track order, including those of empty tracks, because renderMaster picks
    // a chain by the track's index.
    if (!readProject([&chains](const auto& access) {
            for (const auto& track : access.getCurrentSideConst().getTracksRefConst())
                chains->push_back(track.getEffectsContainerRefConst().createAudioProcessors());
        }, &KvAudioController::updateTrackEffects))
        return;
    for (auto& chain : *chains)
        KV::SignalProcessing::prepareToPlayAll(chain, m_sample_rate.load(), -1);
    m_track_effects.publish(std::move(chains));
}

void KvAudioController::updateInputSensitivity()
{
    double sensitivity = 0.0;
    if (!readProject([&sensitivity](const auto& access) {
            sensitivity =
                access.getProjectSettingsConst().m_layout_settings.m_lathe_settings.m_input_sensitivity.get().value();
        }, &KvAudioController::updateInputSensitivity))
        return;
    // The gain is the inverse of the sensitivity in decibels: 6 gives about 0.5, -6 about 2, and
    // 100 or more gives 0. It scales only the values shown by the meters, not the sound.
    m_input_sensitivity_gain.store(sensitivity < 100.0 ? std::pow(10.0, sensitivity * -0.05) : 0.0);
}

void KvAudioController::updateTrackRanges()
{
    // The old ranges go before the read, so while the project is busy the list is empty instead of
    // describing tracks that may be gone.
    m_track_ranges.clear();
    m_track_ranges.minimiseStorageOverheads();
    readProject([this](const auto& access) {
        m_track_ranges = KvAudioPlaybackLayout::makeTrackRanges(access.getCurrentSideConst());
    }, &KvAudioController::updateTrackRanges);
}

void KvAudioController::checkPlayheadPosition()
{
    if (!readProject([this](const auto& access) {
            m_side_sample_count = access.getCurrentSideConst().getMetadataRefConst().m_audio_sample_count.get();
        }, &KvAudioController::checkPlayheadPosition))
        return;
    // The length is stored first because setPlayheadPosition clamps to it. With a length of 1000,
    // a playhead at 1200 moves to 999; for an empty side the -1 passed on is clamped to 0.
    if (m_playhead_position.load() >= m_side_sample_count)
        setPlayheadPosition(m_side_sample_count - 1);
}

void KvAudioController::updatePlaybackLayout()
{
    std::unique_ptr<KvAudioPlaybackLayout> layout;
    // If the project is busy after a state change, the layout stays withdrawn and startPlayback
    // refuses until the retry has succeeded.
    if (!readProject([&layout](const auto& access) { layout = KvAudioPlaybackLayout::fromSide(access.getCurrentSideConst()); },
                     &KvAudioController::updatePlaybackLayout))
        return;
    m_layout.publish(std::move(layout));
}

void KvAudioController::rewindToStart()
{
    m_playhead_position.exchange(0);
    m_last_play_position = 0;
    updateTrackEffects();
    postPositionChanged();
}

void KvAudioController::postPositionChanged()
{
    KV::Messaging::KvMessageHandler::postMessageAsync(new MessagePlaybackPositionChanged());
}

void KvAudioController::StateEntry(StateId state, StateMachineClient::EventPtr event)
{
    switch (state)
    {
    case StateId::ProjectProcessing:
        // Its exit names only how it ended (finished, cancelled), not what it did.
        m_rewind_after_project_processing =
            StateMachineClient::getEventIdOf(event) != StateMachineClient::EventId::SaveProject;
        haltPlayback();
        break;
    case StateId::GrooveProcessing:
    case StateId::TracksProcessing:
        haltPlayback();
        break;
    case StateId::DiscLayout:
        // Reads dropped when the last state was left are taken here afresh.
        updateInputSensitivity();
        // Refreshes the side length that bounds later playhead moves, and may move the playhead
        // itself, which already rebuilds the track chains once.
        checkPlayheadPosition();
        updateTrackRanges();
        updateSideEffects();
        // The track chains and the layout belong to the side now current.
        updateTrackEffects();
        // Published last: when the reads succeed, this side's chains are in place before the audio
        // thread can find its layout.
        updatePlaybackLayout();
        break;
    default:
        KV_ASSERT(!"Unknown StateEvent id in switch case");
        break;
    }
}

void KvAudioController::StateExit(StateId state, StateMachineClient::EventPtr event)
{
    // A read that waits belongs to the state left: a layout taken now would
    // reach the audio thread while the next state changes the side.
    m_busy_retry.clear();
    // Done for every state and ahead of the switch, so that once the wait succeeds no running
    // block can still advance a playhead set below.
    haltAndWaitForCallback();
    switch (state)
    {
    case StateId::DiscLayout:
    case StateId::GrooveProcessing:
        break;
    case StateId::ProjectProcessing:
        // A save leaves the play position where it was.
        if (m_rewind_after_project_processing)
            rewindToStart();
        break;
    case StateId::TracksProcessing:
        // Setting the position to itself is not idle: it clamps the value to the stored side
        // length, makes it the last play position, rebuilds the track chains and reports the
        // position.
        setPlayheadPosition(m_playhead_position.load());
        break;
    default:
        KV_ASSERT(!"Unknown StateEvent id in switch case");
        break;
    }
}

void KvAudioController::handleMessageProjectSampleRateChanged(const MessageProjectSampleRateChanged&)
{
    m_sample_rate.store(KvSampleRateHandler::getSampleRate());
}

void KvAudioController::handleMessageLayoutSettingsChanged(const MessageLayoutSettingsChanged&)
{
    updateInputSensitivity();
}

void KvAudioController::handleMessageEffectSettingsChanged(const MessageEffectSettingsChanged&)
{
    // The message is not examined for what changed, so the side's chain and all track chains are
    // rebuilt.
    updateSideEffects();
    updateTrackEffects();
}
} // namespace KV::Audio
