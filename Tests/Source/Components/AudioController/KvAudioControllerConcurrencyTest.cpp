#include "Components/AudioController/KvAudioController.h"
#include <juce_audio_devices/juce_audio_devices.h>

#include "Source/Components/AudioController/KvAudioTestEnvironment.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Support/KvBoundedThread.h"
#include "Support/KvLogCapture.h"
#include "Support/KvTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <future>

using KV::Audio::KvAudioController;
using KV::Audio::KvNullAudioIODevice;
using StateMachineClient::StateId;

namespace
{
constexpr auto wait_limit = std::chrono::seconds(20);

class KvAudioControllerConcurrencyTest : public KV::Test::KvAudioTestEnvironment
{
protected:
    // Waits until the Null device has pulled `blocks` more blocks.
    static bool waitForBlocks(std::uint64_t blocks)
    {
        const auto target = KvNullAudioIODevice::getBlockCount() + blocks;
        return KV::Test::waitUntil([target] { return KvNullAudioIODevice::getBlockCount() >= target; }, wait_limit);
    }
};

// The device renders as fast as it can while the message thread moves the
// playhead, edits effects, stops and restarts, and switches sides. Run under
// the sanitizers: no race, no use of a freed chain or side.
TEST_F(KvAudioControllerConcurrencyTest, PlayheadClicksAndEffectEditsWhileRendering)
{
    addTracks({3000, 200, 5000});
    enableHighPass(side().getEffectsContainerRef(), 100.0);
    auto& second_side = m_handler.getProjectData().addSide();
    KV::Data::KvTrack track("other", "Other", 0, 4000);
    track.getAudioBufferRef().setSize(2, 4000);
    track.getAudioBufferRef().clear();
    second_side.addTrack(track);

    auto& controller = makeController();
    KvNullAudioIODevice::setPacing(KvNullAudioIODevice::Pacing::AsFastAsPossible);
    controller.startPlayback();

    juce::Random random(42);
    for (int round = 0; round < 200; ++round)
    {
        switch (round % 5)
        {
        case 0:
            controller.setPlayheadPosition(random.nextInt(8200));
            break;
        case 1:
            setGain(side().getTrackRef(random.nextInt(3)).getEffectsContainerRef(), -random.nextInt(20));
            {
                KvAudioController::MessageEffectSettingsChanged message;
                KV::Messaging::KvMessageHandler::postMessageSync(&message);
            }
            break;
        case 2:
            controller.skipPlayhead(random.nextBool());
            break;
        case 3:
            if (round % 20 == 3)
            {
                // A side switch: leave and re-enter the disc layout state.
                controller.StateExit(StateId::DiscLayout, nullptr);
                m_handler.setCurrentSideIndex(1 - m_handler.getCurrentSideIndex());
                controller.StateEntry(StateId::DiscLayout, nullptr);
            }
            break;
        default:
            controller.getCurrentVUValue(round % 2);
            if (!controller.isPlaying())
                controller.startPlayback();
            break;
        }
        ASSERT_TRUE(waitForBlocks(2)) << "the device stopped pulling blocks";
    }
    controller.StateExit(StateId::DiscLayout, nullptr);
    EXPECT_FALSE(controller.isPlaying());
}

// Another thread's write: the thread takes the write lock, makes `change` and
// holds the lock until release() (or the end of the object).
class HeldWrite
{
public:
    explicit HeldWrite(std::function<void(const KV::ProjectHandling::KvProjectDataAccess&)> change)
        : m_writer([this, change = std::move(change)] {
              KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::AccessWrite,
                                                          KV_SOURCE_LOCATION);
              change(lock.getAccess());
              std::unique_lock hold(m_mutex);
              m_changed = true;
              m_changed_or_released.notify_all();
              m_changed_or_released.wait_for(hold, wait_limit, [this] { return m_released; });
          })
    {
    }
    ~HeldWrite() { release(); }

    HeldWrite(const HeldWrite&) = delete;
    HeldWrite& operator=(const HeldWrite&) = delete;

    // Whether the change is made and the lock held.
    bool waitUntilHeld()
    {
        std::unique_lock hold(m_mutex);
        return m_changed_or_released.wait_for(hold, wait_limit, [this] { return m_changed; });
    }

    // Lets the writer go; true once it has left the lock.
    bool release()
    {
        {
            std::lock_guard hold(m_mutex);
            m_released = true;
        }
        m_changed_or_released.notify_all();
        return m_writer.waitFor(wait_limit);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed_or_released;
    bool m_changed = false;
    bool m_released = false;
    KV::Test::KvBoundedThread m_writer; // last: started once the rest is there
};

// The controller reads the project under the project-data lock, without
// waiting: while another thread writes, it reads nothing, and it reads the
// change once the lock is free. (Its own locks are exempt from waiting and
// never held anything: a read through them raced with the writer.)
TEST_F(KvAudioControllerConcurrencyTest, AReadWhileAnotherThreadWritesWaitsForTheLockAndFollowsTheChange)
{
    addTracks({3000});
    auto& controller = makeController();
    const double before = controller.getInputSensitivityGain();
    constexpr double sensitivity_dB = 6.0;
    const double expected = std::pow(10.0, -sensitivity_dB / 20.0); // the level the input is cut by
    KV::Test::KvLogCapture log;

    HeldWrite write([&](const auto& access) {
        access.getProjectSettings().m_layout_settings.m_lathe_settings.m_input_sensitivity.set(
            units::KV::level::pseudo_dB_t(sensitivity_dB), Orlisk::Typewrapper::ChangeOptions::None,
            Orlisk::Typewrapper::ChangeSource::Setter);
    });
    ASSERT_TRUE(write.waitUntilHeld());
    KvAudioController::MessageLayoutSettingsChanged message(KV::Data::SettingsChangeOrigin::SettingsDialog);
    KV::Messaging::KvMessageHandler::postMessageSync(&message);
    EXPECT_EQ(controller.getInputSensitivityGain(), before);
    EXPECT_TRUE(log.contains("Try Lock Failed"));
    ASSERT_TRUE(write.release());
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return std::abs(controller.getInputSensitivityGain() - expected) < 1e-12; }, wait_limit));
}

// Every read of the project by the controller waits for another thread's
// write: while the writer holds the lock, nothing of its change is seen.
// Reads that keep what plays up to date follow the change by themselves a
// moment after the lock is free; a user's action does nothing while the
// project is busy (done later it could follow a stop or a move made since)
// and follows the change on the next try.
TEST_F(KvAudioControllerConcurrencyTest, EveryReadWaitsForAnotherThreadsWrite)
{
    using Access = KV::ProjectHandling::KvProjectDataAccess;
    using Orlisk::Typewrapper::ChangeOptions;
    using Orlisk::Typewrapper::ChangeSource;
    constexpr double rate = sample_rate;
    // The first track's stretch ends at 1000 samples (its buffer stays, so a
    // layout taken before still points at live audio).
    const auto shorten_first_track = [](const Access& access) {
        access.getCurrentSide().getTrackRef(0).SampleCount.set(1000, ChangeOptions::None, ChangeSource::Setter);
    };
    // The side and its first track end at 1000 samples.
    const auto shorten_side = [shorten_first_track](const Access& access) {
        access.getCurrentSide().getMetadataRef().m_audio_sample_count.set(1000, ChangeOptions::None,
                                                                          ChangeSource::Setter);
        shorten_first_track(access);
    };
    const auto enter_disc_layout = [](KvAudioController& controller) {
        controller.StateEntry(StateId::DiscLayout, nullptr);
    };
    const auto post_effects_changed = [](KvAudioController&) {
        KvAudioController::MessageEffectSettingsChanged message;
        KV::Messaging::KvMessageHandler::postMessageSync(&message);
    };
    const auto play = [](KvAudioController& controller) { controller.startPlayback(); };
    struct Case
    {
        const char* name;
        std::function<void(KvAudioController&)> setup;
        std::function<void(const Access&)> change;
        std::function<void(KvAudioController&)> act;
        std::function<double(KvAudioController&)> observe;
        double before;
        // While the writer holds the lock (mostly as before).
        double during;
        double after;
        // Read again by itself once the lock is free (else only on the next act).
        bool follows_by_itself;
    };
    const Case cases[] = {
        {"side effect chain", play,
         [](const Access& access) { setGain(access.getCurrentSide().getEffectsContainerRef(), -6.0); },
         post_effects_changed,
         [this](KvAudioController& controller) {
             controller.setPlayheadPosition(100);
             return static_cast<double>(render(64).getSample(0, 10));
         },
         KV::Test::trackSample(0, 0, 110), KV::Test::trackSample(0, 0, 110),
         KV::Test::trackSample(0, 0, 110) * std::pow(10.0, -6.0 / 20.0), true},
        {"playhead bound", [](KvAudioController& controller) { controller.setPlayheadPosition(2500); },
         shorten_side, enter_disc_layout,
         [](KvAudioController& controller) { return double(controller.getPlayheadPosition()); }, 2500.0, 2500.0,
         999.0, true},
        {"track ranges", {}, shorten_side, enter_disc_layout,
         [](KvAudioController& controller) {
             const auto& ranges = controller.getTrackRanges();
             return ranges.isEmpty() ? 0.0 : double(ranges[0].getEnd());
         },
         3000.0, 0.0, 1000.0, true}, // emptied until read again
        // A block of 512 from 600 runs past the end of a side of 1000 samples:
        // not played, playback stops.
        {"playback layout", play, shorten_side, enter_disc_layout,
         [this](KvAudioController& controller) {
             controller.setPlayheadPosition(600);
             render(512);
             return controller.isPlaying() ? 1.0 : 0.0;
         },
         1.0, 1.0, 0.0, true},
        // Started at the end of the side, playback starts from its beginning.
        {"start", [](KvAudioController& controller) { controller.setPlayheadPosition(2500); }, shorten_side, play,
         [](KvAudioController& controller) {
             return controller.isPlaying() ? double(controller.getPlayheadPosition()) : -1.0;
         },
         -1.0, -1.0, 0.0, false},
        {"skip to the next track", {}, shorten_first_track,
         [](KvAudioController& controller) { controller.skipPlayhead(true); },
         [](KvAudioController& controller) { return double(controller.getPlayheadPosition()); }, 0.0, 0.0, 1000.0,
         false},
        {"one revolution on",
         [this](KvAudioController&) {
             m_handler.getProjectSettings().m_layout_settings.m_record_settings.m_playback_speed.set(
                 KV::Data::KvPlaybackSpeed::ThirtyThree, ChangeOptions::None, ChangeSource::Setter);
         },
         [](const Access& access) {
             access.getProjectSettings().m_layout_settings.m_record_settings.m_playback_speed.set(
                 KV::Data::KvPlaybackSpeed::FourtyFive, ChangeOptions::None, ChangeSource::Setter);
         },
         [](KvAudioController& controller) { controller.offsetPlayheadPositionRevolutions(1); },
         [](KvAudioController& controller) { return double(controller.getPlayheadPosition()); }, 0.0, 0.0,
         60.0 / 45.0 * rate, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_handler.getProjectData().reset();
        addTracks({3000, 100000});
        auto& controller = makeController();
        if (c.setup)
            c.setup(controller);
        ASSERT_NEAR(c.observe(controller), c.before, 1e-6);
        KV::Test::KvLogCapture log;
        {
            HeldWrite write(c.change);
            ASSERT_TRUE(write.waitUntilHeld());
            c.act(controller);
            EXPECT_NEAR(c.observe(controller), c.during, 1e-6);
            EXPECT_TRUE(log.contains("Try Lock Failed"));
            ASSERT_TRUE(write.release());
        }
        if (!c.follows_by_itself)
            c.act(controller);
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return std::abs(c.observe(controller) - c.after) < 1e-6; },
                                                   wait_limit))
            << "seen " << c.observe(controller) << ", wanted " << c.after;
    }
}

// A layout read that waits when the disc layout state is left is dropped: the
// next state changes the side, and the audio thread must find no layout.
// (The sensitivity read queued after the exit runs in the same retry.)
TEST_F(KvAudioControllerConcurrencyTest, ALayoutReadThatWaitsIsDroppedWhenTheStateIsLeft)
{
    addTracks({3000});
    auto& controller = makeController();
    constexpr double sensitivity_dB = 6.0;
    {
        HeldWrite write([&](const auto& access) {
            access.getProjectSettings().m_layout_settings.m_lathe_settings.m_input_sensitivity.set(
                units::KV::level::pseudo_dB_t(sensitivity_dB), Orlisk::Typewrapper::ChangeOptions::None,
                Orlisk::Typewrapper::ChangeSource::Setter);
        });
        ASSERT_TRUE(write.waitUntilHeld());
        controller.StateEntry(StateId::DiscLayout, nullptr);
        controller.StateExit(StateId::DiscLayout, nullptr);
        KvAudioController::MessageLayoutSettingsChanged message(KV::Data::SettingsChangeOrigin::SettingsDialog);
        KV::Messaging::KvMessageHandler::postMessageSync(&message);
        ASSERT_TRUE(write.release());
    }
    const double expected = std::pow(10.0, -sensitivity_dB / 20.0);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return std::abs(controller.getInputSensitivityGain() - expected) < 1e-12; }, wait_limit));
    // Without a layout nothing can play: a start is refused, and no block is played.
    controller.startPlayback();
    EXPECT_FALSE(controller.isPlaying());
    render(64);
    EXPECT_FALSE(controller.isPlaying());
}

// A device callback that holds the audio thread until the test lets it go.
class HeldCallback : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const*, int, int,
                                          const juce::AudioIODeviceCallbackContext&) override
    {
        if (!m_armed.exchange(false))
            return;
        m_entered.set_value();
        m_released_future.wait_for(wait_limit);
        m_left = true;
    }
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<bool> m_armed{false};
    std::promise<void> m_entered;
    std::promise<void> m_released;
    std::shared_future<void> m_released_future{m_released.get_future().share()};
    std::atomic<bool> m_left{false};
};

// Leaving a state returns only after the audio callback that was running has
// left, so the state's action never changes a side under it.
TEST_F(KvAudioControllerConcurrencyTest, StateExitWaitsForTheAudioCallback)
{
    addTracks({100000});
    auto& controller = makeController();
    HeldCallback held;
    auto& devices = m_device_handler->getAudioDeviceManager();
    devices.addAudioCallback(&held);
    KvNullAudioIODevice::setPacing(KvNullAudioIODevice::Pacing::AsFastAsPossible);
    controller.startPlayback();

    held.m_armed = true;
    ASSERT_EQ(held.m_entered.get_future().wait_for(wait_limit), std::future_status::ready);

    std::atomic<bool> left_when_exit_returned{false};
    std::promise<void> calling;
    {
        KV::Test::KvBoundedThread exit_thread(
            [&]
            {
                calling.set_value();
                controller.StateExit(StateId::DiscLayout, nullptr);
                left_when_exit_returned = held.m_left.load();
            });
        ASSERT_EQ(calling.get_future().wait_for(wait_limit), std::future_status::ready);
        held.m_released.set_value();
        EXPECT_TRUE(exit_thread.waitFor(wait_limit));
    }
    EXPECT_TRUE(left_when_exit_returned.load());
    EXPECT_FALSE(controller.isPlaying());
    devices.removeAudioCallback(&held);
}
} // namespace
