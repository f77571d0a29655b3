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

    std::mutex mutex;
    std::condition_variable changed_or_released;
    bool changed = false;
    bool released = false;
    KV::Test::KvBoundedThread writer([&] {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::AccessWrite, KV_SOURCE_LOCATION);
        lock.getAccess().getProjectSettings().m_layout_settings.m_lathe_settings.m_input_sensitivity.set(
            units::KV::level::pseudo_dB_t(sensitivity_dB), Orlisk::Typewrapper::ChangeOptions::None,
            Orlisk::Typewrapper::ChangeSource::Setter);
        std::unique_lock hold(mutex);
        changed = true;
        changed_or_released.notify_all();
        changed_or_released.wait_for(hold, wait_limit, [&] { return released; });
    });
    {
        std::unique_lock hold(mutex);
        ASSERT_TRUE(changed_or_released.wait_for(hold, wait_limit, [&] { return changed; }));
    }
    KvAudioController::MessageLayoutSettingsChanged message(KV::Data::SettingsChangeOrigin::SettingsDialog);
    KV::Messaging::KvMessageHandler::postMessageSync(&message);
    EXPECT_EQ(controller.getInputSensitivityGain(), before);
    EXPECT_TRUE(log.contains("Try Lock Failed"));
    {
        std::lock_guard hold(mutex);
        released = true;
    }
    changed_or_released.notify_all();
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return std::abs(controller.getInputSensitivityGain() - expected) < 1e-12; }, wait_limit));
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
