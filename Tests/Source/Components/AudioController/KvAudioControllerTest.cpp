/*
 * Renders short sides through the audio controller and compares the samples, playhead, playing
 * state and meters with values worked out in the tests. Most tests fill the project with tracks,
 * gains or filters, make the controller, place the playhead, start playback and pull blocks
 * through render(). Loops that build a new project per case reset the project data first, because
 * the cases share the fixture's handler. Two tests leave that path: one constructs the controller
 * while holding the project lock, the other calls getNextAudioBlock directly to count allocations.
 */
#include "Components/AudioController/KvAudioController.h"

#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Source/Components/AudioController/KvAllocationCounter.h"
#include "Source/Components/AudioController/KvAudioTestEnvironment.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using KV::Test::trackSample;

namespace
{
class KvAudioControllerRenderTest : public KV::Test::KvAudioTestEnvironment
{
protected:
    // Where sample `position` of the side comes from: its track and the index
    // within it (independent of the code under test).
    static std::pair<int, int> locate(const std::vector<int>& lengths, int position)
    {
        // Walks the tracks with the side position at which the current one starts. With lengths
        // {300, 500}, position 310 is not below 300, so start becomes 300 and the result is {1,
        // 10}.
        int start = 0;
        for (int t = 0; t < static_cast<int>(lengths.size()); ++t)
        {
            if (position < start + lengths[static_cast<std::size_t>(t)])
                return {t, position - start};
            start += lengths[static_cast<std::size_t>(t)];
        }
        // The position lies past the last track; callers must check for -1 before they use it as
        // an index.
        return {-1, 0};
    }
};

// Gains only, so every output sample is the track's sample times the side's
// and the track's gain; blocks that run into the next track (or several).
TEST_F(KvAudioControllerRenderTest, MasterPlaysTracksThroughSideThenTrackGain)
{
    struct Case
    {
        std::string name;
        std::vector<int> lengths;
        std::vector<double> track_db;
        double side_db;
        int block;
        int start;
    };
    // The last case starts at 543 and ends before sample 799 of 800. One sample later the block
    // would touch the end of the side and would not play, which EndOfSideAndEmptySideStopSilently
    // covers.
    const std::vector<Case> cases{
        {"inside one track", {1000}, {0.0}, -6.0, 256, 0},
        {"across one boundary", {300, 500}, {3.0, -9.0}, -6.0, 256, 200},
        {"across two boundaries", {100, 50, 400}, {1.0, -2.0, -4.0}, 0.0, 256, 0},
        {"last block that plays", {300, 500}, {0.0, -3.0}, 2.0, 256, 800 - 256 - 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_handler.getProjectData().reset();
        addTracks(c.lengths);
        setGain(side().getEffectsContainerRef(), c.side_db);
        for (std::size_t t = 0; t < c.lengths.size(); ++t)
            setGain(side().getTrackRef(static_cast<int>(t)).getEffectsContainerRef(), c.track_db[t]);

        auto& controller = makeController();
        controller.setPlayheadPosition(c.start);
        controller.startPlayback();
        const auto out = render(c.block);

        for (int k = 0; k < c.block; ++k)
        {
            const auto [t, i] = locate(c.lengths, c.start + k);
            ASSERT_GE(t, 0);
            // Gains in dB add up where factors multiply: a side at -6 dB and a track at 3 dB give
            // -3 dB, a factor of about 0.708; the next track at -9 dB gives -15 dB, about 0.178.
            // The factor must change at the exact sample where the track does.
            const double gain = std::pow(10.0, (c.side_db + c.track_db[static_cast<std::size_t>(t)]) / 20.0);
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_NEAR(out.getSample(ch, k), trackSample(t, ch, i) * gain, 2e-6) << "sample " << k;
        }
        // The playhead names the next sample to play, while the current track below belongs to the
        // last one played. From 200 with a block of 256 these are 456 and sample 455, which lies
        // in the second track.
        EXPECT_EQ(controller.getPlayheadPosition(), c.start + c.block);
        EXPECT_TRUE(controller.isPlaying());
        EXPECT_EQ(controller.getCurrentTrack(), locate(c.lengths, c.start + c.block - 1).first);
    }
}

// With filters, rendering block by block matches the same chains run offline
// over the whole side: the side chain across all tracks, each track's chain
// from its first sample on.
TEST_F(KvAudioControllerRenderTest, BlocksMatchOfflineProcessingOfTheSameChains)
{
    // Tracks meet at 700 and 2000. None of the block sizes divides 700, so the first boundary
    // falls inside a block for each of them.
    const std::vector<int> lengths{700, 1300, 450};
    for (const int block : {64, 256, 333})
    {
        SCOPED_TRACE(block);
        m_handler.getProjectData().reset();
        addTracks(lengths);
        enableHighPass(side().getEffectsContainerRef(), 200.0);
        setGain(side().getEffectsContainerRef(), -3.0);
        enableHighPass(side().getTrackRef(1).getEffectsContainerRef(), 1000.0);
        setGain(side().getTrackRef(2).getEffectsContainerRef(), 4.0);

        // Offline reference.
        auto side_chain = side().getEffectsContainerRefConst().createAudioProcessors();
        // Prepared once, outside the track loop, so that the filter state of the side chain
        // carries over from one track to the next, as it must in continuous playback.
        KV::SignalProcessing::prepareToPlayAll(side_chain, sample_rate, -1);
        std::vector<float> expected[2];
        for (int t = 0; t < static_cast<int>(lengths.size()); ++t)
        {
            juce::AudioBuffer<float> audio(side().getTrackRef(t).getAudioBufferRef());
            // A new chain per track: its filters start with no history at the track's first
            // sample, even where the controller reaches that sample in the middle of a block.
            auto track_chain = side().getTrackRef(t).getEffectsContainerRefConst().createAudioProcessors();
            KV::SignalProcessing::prepareToPlayAll(track_chain, sample_rate, -1);
            // Side chain first, then track chain, the order the controller is expected to use.
            KV::SignalProcessing::processBlockAll(side_chain, audio);
            KV::SignalProcessing::processBlockAll(track_chain, audio);
            for (int ch = 0; ch < 2; ++ch)
                expected[ch].insert(expected[ch].end(), audio.getReadPointer(ch),
                                    audio.getReadPointer(ch) + audio.getNumSamples());
        }

        auto& controller = makeController();
        controller.startPlayback();
        int played = 0;
        while (controller.isPlaying())
        {
            const auto out = render(block);
            // The render call that meets the end is the one that stops playback, so the state is
            // checked again after it. That block is silent and must not count as played.
            if (!controller.isPlaying())
            {
                EXPECT_EQ(out.getMagnitude(0, block), 0.0f) << "the block at the end stays silent";
                break;
            }
            for (int k = 0; k < block; ++k)
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_NEAR(out.getSample(ch, k), expected[ch][static_cast<std::size_t>(played + k)], 1e-6)
                        << "sample " << played + k;
            played += block;
        }
        // With 2450 samples and blocks of 333, 2449 / 333 = 7 blocks or 2331 samples play. The
        // subtraction of 1 matters when a block ends exactly at the side's end: that block is
        // refused too.
        const int side_length = 700 + 1300 + 450;
        // Blocks play while they start before L - N; the last partial block does not.
        EXPECT_EQ(played, (side_length - 1) / block * block);
        // Stopping at the end parks the playhead on the last sample, 2449, and not where the last
        // played block ended.
        EXPECT_EQ(controller.getPlayheadPosition(), side_length - 1);
    }
}

// A block that reaches the end of the side is dropped as a whole, not played in part. The playhead
// then goes to the length minus one, which is 799 for 800 samples and -1 for an empty side.
TEST_F(KvAudioControllerRenderTest, EndOfSideAndEmptySideStopSilently)
{
    struct Case
    {
        std::string name;
        std::vector<int> lengths;
        int start;
        int block;
        int playhead_after;
    };
    const std::vector<Case> cases{
        {"block that would reach the end", {300, 500}, 800 - 256, 256, 799},
        {"past the end", {300, 500}, 800, 256, 799},
        {"empty side", {}, 0, 256, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_handler.getProjectData().reset();
        addTracks(c.lengths);
        auto& controller = makeController();
        controller.startPlayback();
        // startPlayback rewinds from the end; put the playhead where the case wants it.
        controller.setPlayheadPosition(c.start);
        const auto out = render(c.block);
        EXPECT_FALSE(controller.isPlaying());
        EXPECT_EQ(controller.getPlayheadPosition(), c.playhead_after);
        EXPECT_EQ(out.getMagnitude(0, c.block), 0.0f);
    }
}

// The analog preview plays unchanged, without any chain; where the preview is
// shorter than the side, silence follows instead of a read past its end.
TEST_F(KvAudioControllerRenderTest, PreviewPlaysUnprocessedAndShortPreviewEndsInSilence)
{
    addTracks({1000});
    // A gain that would be plainly audible if the side chain ran; the exact comparison below would
    // then fail.
    setGain(side().getEffectsContainerRef(), -12.0);
    auto& preview = side().getPreviewBufferRef();
    preview.resizeKeeping(600);
    // The channels carry opposite signs, so swapped channels would show up. The ramp restarts at
    // 500, so the part that is played runs from 0 to 0.099.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 600; ++i)
            preview.setSample(ch, i, 0.001f * static_cast<float>(i % 500) * (ch == 0 ? 1.0f : -1.0f));

    auto& controller = makeController();
    controller.setPlayAnalogPreview(true);
    controller.setPlayheadPosition(500);
    controller.startPlayback();
    const auto out = render(256);
    for (int k = 0; k < 256; ++k)
        for (int ch = 0; ch < 2; ++ch)
        {
            // The block covers 500 to 755: the first 100 samples come from the preview, the other
            // 156 lie past its end and must be zero.
            const int i = 500 + k;
            const float expected = i < 600 ? preview.getSample(ch, i) : 0.0f;
            ASSERT_EQ(out.getSample(ch, k), expected) << "sample " << k;
        }
    EXPECT_EQ(controller.getPlayheadPosition(), 756);
}

// A side whose stored length is longer than its tracks: the samples beyond
// the last track are silent.
TEST_F(KvAudioControllerRenderTest, StoredLengthBeyondTheTracksPlaysSilence)
{
    addTracks({300});
    // Set before the controller is made, so that it starts out with a side of 2000 samples holding
    // only 300 samples of audio.
    side().getMetadataRef().m_audio_sample_count.set(2000, Orlisk::Typewrapper::ChangeOptions::None,
                                                      Orlisk::Typewrapper::ChangeSource::Setter);
    auto& controller = makeController();
    controller.setPlayheadPosition(200);
    controller.startPlayback();
    const auto out = render(256);
    // The first 100 samples are the rest of the track, the remaining 156 are silence.
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ(out.getSample(0, k), 200 + k < 300 ? trackSample(0, 0, 200 + k) : 0.0f) << "sample " << k;
    // The playhead moves on by the full block, through the silence as well.
    EXPECT_EQ(controller.getPlayheadPosition(), 456);
}

// An overload silences the output by itself and lasts until playback stops, whereas the user's
// mute survives the stop. In both cases the playhead and the meters keep running.
TEST_F(KvAudioControllerRenderTest, OverloadLatchesUntilStopAndMutingKeepsMetersRunning)
{
    struct Case
    {
        std::string name;
        float level;
        bool muted;
        bool overload;
    };
    // The default threshold is +4 dB: 10^0.2 = 1.5849.
    const std::vector<Case> cases{
        {"below the threshold", 1.58f, false, false},
        {"above the threshold", 1.59f, false, true},
        {"muted", 0.5f, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_handler.getProjectData().reset();
        // The sign alternates from sample to sample while the magnitude stays at the level, so the
        // level alone decides whether the threshold is passed.
        addTrack(10000, [&c](int, int, int i) { return i % 2 == 0 ? c.level : -c.level; });
        auto& controller = makeController();
        EXPECT_NEAR(controller.getOverloadThreshold(), 1.5848931924611136, 1e-12);
        controller.setMuted(c.muted);
        controller.startPlayback();
        const auto first = render(512);
        const auto second = render(512);
        // Either cause silences both blocks, the first included: the block in which the overload
        // is found must not be heard.
        const bool silent = c.muted || c.overload;
        EXPECT_EQ(first.getMagnitude(0, 512) == 0.0f, silent);
        EXPECT_EQ(second.getMagnitude(0, 512) == 0.0f, silent);
        // isMuted() reports an overload too, not just the user's setting.
        EXPECT_EQ(controller.isMuted(), silent);
        EXPECT_EQ(controller.getPlayheadPosition(), 1024);
        EXPECT_GT(controller.getCurrentVUValue(0), 0.0f) << "the meters show the signal before muting";
        controller.stopPlayback();
        // Stopping clears the overload but leaves the user's mute, so the result is back to what
        // setMuted() was given. The meters return to -1, which differs from a reading of silence.
        EXPECT_EQ(controller.isMuted(), c.muted);
        EXPECT_EQ(controller.getCurrentVUValue(0), -1.0f);
        EXPECT_EQ(controller.getCurrentPeakHoldValue(1), -1.0f);
    }
}

// A steady full-scale sine reads about 1.0, times the input-sensitivity gain.
TEST_F(KvAudioControllerRenderTest, MeterReadingsFollowInputSensitivity)
{
    for (const double sensitivity : {0.0, -6.0})
    {
        SCOPED_TRACE(sensitivity);
        m_handler.getProjectData().reset();
        auto& lathe = m_handler.getProjectSettings().m_layout_settings.m_lathe_settings;
        // A negative sensitivity raises the reading: -6 dB gives 10^(6/20), about 1.995. It is set
        // before the controller is made, which must pick it up from the start.
        ASSERT_TRUE(lathe.m_input_sensitivity.set(units::KV::level::pseudo_dB_t(sensitivity),
                                                  Orlisk::Typewrapper::ChangeOptions::None,
                                                  Orlisk::Typewrapper::ChangeSource::Setter));
        addTrack(44100, [](int, int, int i) { return static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / 44100.0)); });
        auto& controller = makeController();
        const double gain = std::pow(10.0, -sensitivity / 20.0);
        EXPECT_NEAR(controller.getInputSensitivityGain(), gain, 1e-9);
        controller.startPlayback();
        // 40 blocks of 512 are 20480 samples, so the meters have time to settle and the track of
        // 44100 samples does not run out.
        for (int b = 0; b < 40; ++b)
            render(512);
        // The tolerance is 3% of the gain, so it grows with the expected reading.
        EXPECT_NEAR(controller.getCurrentVUValue(0), gain, 0.03 * gain + 1e-9);
        EXPECT_NEAR(controller.getCurrentPeakHoldValue(1), gain, 0.03 * gain + 1e-9);
    }
}

// The controller's own locks never wait, so its reads find the project
// "busy" only while the calling thread holds the lock already: a writer that
// moves the playhead, or a run whose lock is not recorded as its thread's.
// Neither is a fault (no failed check): under a recorded lock the controller
// reads what the writer just changed; otherwise what plays stays as it was.
TEST_F(KvAudioControllerRenderTest, ReadsWhileTheCallingThreadHoldsTheLock)
{
    using KV::ProjectHandling::LockFlags;
    struct Case
    {
        const char* name;
        LockFlags flags;
        double sensitivity_gain;
        double track_gain;
    };
    const double minus_6_db = std::pow(10.0, -6.0 / 20.0);
    // With the lock recorded, both changes are seen: a sensitivity gain of about 1.995 and a track
    // gain of about 0.501. Otherwise both stay at 1.0.
    const Case cases[] = {
        {"recorded as this thread's", LockFlags::AccessWrite, 1.0 / minus_6_db, minus_6_db},
        {"not recorded", LockFlags::AccessWrite | LockFlags::NoThreadIdAccounting, 1.0, 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_handler.getProjectData().reset();
        addTrack(1000, [](int, int, int) { return 0.5f; });
        auto& lathe = m_handler.getProjectSettings().m_layout_settings.m_lathe_settings;
        ASSERT_TRUE(lathe.m_input_sensitivity.set(units::KV::level::pseudo_dB_t(-6.0),
                                                  Orlisk::Typewrapper::ChangeOptions::None,
                                                  Orlisk::Typewrapper::ChangeSource::Setter));
        // Drops any earlier controller, so that the new one can be constructed inside the lock
        // below; makeController() is not used for that reason.
        m_controller.reset();
        // Created before the first lock, so it covers the construction, the state entry, the
        // playhead move and the render.
        KV::Test::KvFailedCheckRecorder failed_checks;
        {
            KV::ProjectHandling::KvProjectDataLock lock(c.flags, KV_SOURCE_LOCATION);
            ASSERT_TRUE(lock.isLocked());
            m_controller = std::make_unique<KV::Audio::KvAudioController>();
        }
        EXPECT_NEAR(m_controller->getInputSensitivityGain(), c.sensitivity_gain, 1e-9);
        // Entered with the lock free again, so in both cases the controller can read the side;
        // only the gain change that follows is made under the lock.
        m_controller->StateEntry(StateMachineClient::StateId::DiscLayout, nullptr);
        {
            KV::ProjectHandling::KvProjectDataLock lock(c.flags, KV_SOURCE_LOCATION);
            ASSERT_TRUE(lock.isLocked());
            setGain(side().getTrackRef(0).getEffectsContainerRef(), -6.0);
            // Moves the playhead while the lock is still held, right after the gain change. The
            // render below then expects 0.5 * 0.501, about 0.251, if the lock is recorded, and the
            // unchanged 0.5 if not.
            m_controller->setPlayheadPosition(0);
        }
        m_controller->startPlayback();
        EXPECT_NEAR(render(64).getSample(0, 10), 0.5 * c.track_gain, 2e-6);
        EXPECT_TRUE(failed_checks.expressions().empty());
    }
}

// Nothing on the render path allocates: not the chains, not a track boundary,
// not the meters, not the stop at the end of the side.
TEST_F(KvAudioControllerRenderTest, RenderPathNeverAllocates)
{
    // The middle track is shorter than a block, so boundaries come in consecutive blocks: 512 to
    // 767 crosses 700, and 768 to 1023 crosses 790.
    addTracks({700, 90, 1300});
    enableHighPass(side().getEffectsContainerRef(), 200.0);
    setGain(side().getTrackRef(0).getEffectsContainerRef(), -2.0);
    enableHighPass(side().getTrackRef(2).getEffectsContainerRef(), 500.0);
    auto& controller = makeController();
    controller.startPlayback();

    // Allocated once before any counter exists, so the buffer itself is not part of the tally.
    juce::AudioBuffer<float> buffer(2, 256);
    const juce::AudioSourceChannelInfo info(&buffer, 0, 256);
    std::size_t allocations = 0;
    int blocks = 0;
    for (const bool preview : {false, true})
    {
        controller.setPlayAnalogPreview(preview);
        controller.setPlayheadPosition(0);
        controller.startPlayback();
        // The limit of 100 blocks keeps the test from hanging if playback fails to stop.
        while (controller.isPlaying() && blocks < 100)
        {
            // Lives for one block only, so starting playback and moving the playhead, which may
            // allocate, are not counted. The block that ends playback is counted too.
            KV::Test::KvAllocationCounter counter;
            controller.getNextAudioBlock(info);
            allocations += counter.count();
            ++blocks;
        }
    }
    // Guards against a pass with nothing rendered. One run over 2090 samples takes 8 played blocks
    // and the one that stops, so more than 10 needs both runs.
    EXPECT_GT(blocks, 10);
    EXPECT_EQ(allocations, 0u);
}
} // namespace
