/*
 * Checks playback transport: where the playhead ends after a move, when playback starts, stops or
 * rewinds, and how many position messages go out. The tests call the controller directly while the
 * fixture keeps the Null device paused, so audio is rendered only when a test asks for a block
 * itself. Position messages are posted asynchronously, so the message loop has to be pumped before
 * a count is compared. State changes are driven by hand, by calling StateExit and then StateEntry
 * with an event built for the purpose.
 */
#include "Components/AudioController/KvAudioController.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include "Source/Components/AudioController/KvAudioTestEnvironment.h"
#include "Support/KvTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

using KV::Audio::KvAudioController;
using StateMachineClient::EventId;
using StateMachineClient::StateId;

namespace
{
// Counts the position messages delivered while it exists. Use a new one per scenario, since the
// count is never reset.
class PositionMessageCounter : public KV::Messaging::KvMessageListener<PositionMessageCounter>
{
public:
    PositionMessageCounter()
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &PositionMessageCounter::onChanged);
    }
    // Stops listening here rather than leaving it to the base class: by the time a base destructor
    // runs, m_count is already gone and a late callback would write to a dead member.
    ~PositionMessageCounter() override { stopListening(); }
    int count() const { return m_count.load(); }

private:
    void onChanged(const KvAudioController::MessagePlaybackPositionChanged&) { ++m_count; }
    // Atomic, so count() can be polled from a different thread than the one that delivers.
    std::atomic<int> m_count{0};
};

// Carries nothing but an id, which lets a test hand the controller any event without making the
// state machine run the transition.
class TestEvent : public StateMachineClient::StateEvent
{
public:
    explicit TestEvent(EventId id) : m_id(id) {}
    EventId getEventId() const override { return m_id; }

private:
    EventId m_id;
};

class KvAudioControllerTransportTest : public KV::Test::KvAudioTestEnvironment
{
protected:
    void TearDown() override
    {
        // The modifier keys are a static of JUCE, so a shift or option left over from the last
        // case would otherwise leak into later tests.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        KV::Test::KvAudioTestEnvironment::TearDown();
    }

    // Posted messages arrive through the message loop.
    bool waitForMessages(const PositionMessageCounter& counter, int count)
    {
        return KV::Test::pumpMessageLoopUntil([&] { return counter.count() >= count; });
    }

    // Posts a marker message of the same kind and waits for it: messages
    // arrive in order, so everything posted before has arrived too.
    bool settle(const PositionMessageCounter& counter, int expected_with_marker)
    {
        // The marker is counted like a real message, so the expected number must include this
        // marker and those of earlier settle calls.
        KV::Messaging::KvMessageHandler::postMessageAsync(new KvAudioController::MessagePlaybackPositionChanged());
        return waitForMessages(counter, expected_with_marker);
    }
};

// Each move starts from a playhead position and names where it must end, at
// 44.1 kHz on a side of three tracks (100000 samples each, L = 300000).
TEST_F(KvAudioControllerTransportTest, PlayheadMoves)
{
    struct Case
    {
        std::string name;
        int start;
        std::function<void(KvAudioController&)> move;
        int expected;
        int modifiers = 0;
    };
    using M = juce::ModifierKeys;
    // The seconds and revolution cases follow from 44100 samples per second: 50000 - 44100 = 5900,
    // and one turn at 33 1/3 rpm lasts 1.8 s, which is 79380 samples. A step is 44 samples (1 ms),
    // with option 441 (10 ms), with shift 4410 (100 ms) and with both 44100 (1 s). Skipping back
    // goes to the nearest track start strictly before the playhead, so 200000 gives 100000 but
    // 200001 gives 200000. The upper limit of a move is L itself, not L - 1.
    const std::vector<Case> cases{
        {"set below 0", 10, [](auto& c) { c.setPlayheadPosition(-5); }, 0},
        {"set beyond the side", 10, [](auto& c) { c.setPlayheadPosition(400000); }, 300000},
        {"offset samples", 1000, [](auto& c) { c.offsetPlayheadPosition(-10); }, 990},
        {"offset 1 ms rounds 44.1", 0, [](auto& c) { c.offsetPlayheadPositionSeconds(0.001); }, 44},
        {"offset 1 s back", 50000, [](auto& c) { c.offsetPlayheadPositionSeconds(-1.0); }, 5900},
        {"one revolution at 33", 0, [](auto& c) { c.offsetPlayheadPositionRevolutions(1); }, 79380},
        {"revolution back clamps", 1000, [](auto& c) { c.offsetPlayheadPositionRevolutions(-1); }, 0},
        {"step", 1000, [](auto& c) { c.stepPlayhead(true); }, 1044},
        {"step with option", 1000, [](auto& c) { c.stepPlayhead(true); }, 1441, M::altModifier},
        {"step with shift", 10000, [](auto& c) { c.stepPlayhead(false); }, 5590, M::shiftModifier},
        {"step with both", 0, [](auto& c) { c.stepPlayhead(true); }, 44100, M::shiftModifier | M::altModifier},
        {"skip forward in the last track", 250000, [](auto& c) { c.skipPlayhead(true); }, 300000},
        {"skip forward mid track", 150000, [](auto& c) { c.skipPlayhead(true); }, 200000},
        {"skip back at 0", 0, [](auto& c) { c.skipPlayhead(false); }, 0},
        {"skip back on a track start", 200000, [](auto& c) { c.skipPlayhead(false); }, 100000},
        {"skip back just after a track start", 200001, [](auto& c) { c.skipPlayhead(false); }, 200000},
    };
    addTracks({100000, 100000, 100000});
    auto& controller = makeController();
    PositionMessageCounter messages;
    int expected_messages = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set for each case, also when it is 0, so that the keys of the previous case do not carry
        // over.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(c.modifiers);
        controller.setPlayheadPosition(c.start);
        c.move(controller);
        // One message for setting the start and one for the move. Moves that end where they began
        // count too, such as skipping back at 0, so the 16 cases give 32 messages.
        expected_messages += 2;
        EXPECT_EQ(controller.getPlayheadPosition(), c.expected);
    }
    EXPECT_TRUE(waitForMessages(messages, expected_messages));
    EXPECT_EQ(messages.count(), expected_messages) << "one message per playhead change, changed or not";
}

TEST_F(KvAudioControllerTransportTest, ReturnToLastPlayPositionAndRewindAtStart)
{
    addTracks({1000, 2000});
    auto& controller = makeController();
    controller.setPlayheadPosition(400);
    controller.startPlayback();
    render(256);
    render(256);
    // Two blocks of 256 samples were rendered from 400: 400 + 512 = 912.
    EXPECT_EQ(controller.getPlayheadPosition(), 912);
    controller.returnToLastPlayPosition();
    EXPECT_EQ(controller.getPlayheadPosition(), 400);
    // A move sets the return point too.
    controller.offsetPlayheadPosition(500);
    // The return point is now 100, no longer the 400 where playback started, although playback has
    // been running all along.
    controller.setPlayheadPosition(100);
    controller.returnToLastPlayPosition();
    EXPECT_EQ(controller.getPlayheadPosition(), 100);

    // At L - 1 or beyond, playback starts again from 0.
    controller.stopPlayback();
    // The side is 1000 + 2000 = 3000 samples long, so 2999 is L - 1 and rewinds, while 2998 below
    // is the last position that playback starts from unchanged.
    controller.setPlayheadPosition(2999);
    controller.startPlayback();
    EXPECT_EQ(controller.getPlayheadPosition(), 0);
    EXPECT_TRUE(controller.isPlaying());
    controller.stopPlayback();
    controller.setPlayheadPosition(2998);
    controller.startPlayback();
    EXPECT_EQ(controller.getPlayheadPosition(), 2998);
}

TEST_F(KvAudioControllerTransportTest, StartPlaybackRunsTheDeviceAtTheProjectRate)
{
    addTracks({1000});
    auto& controller = makeController();
    ASSERT_TRUE(m_device_handler->setDeviceSampleRate(48000.0, false));
    // Makes sure the device really left 44.1 kHz; otherwise the check after startPlayback would
    // pass without any rate change.
    ASSERT_EQ(m_device_handler->getDeviceSampleRate(), 48000.0);
    controller.startPlayback();
    EXPECT_EQ(m_device_handler->getDeviceSampleRate(), 44100.0);
    EXPECT_TRUE(controller.isPlaying());
}

TEST_F(KvAudioControllerTransportTest, RefusedDeviceRateKeepsPlaybackStopped)
{
    addTracks({1000});
    auto& controller = makeController();
    ASSERT_TRUE(m_device_handler->setDeviceSampleRate(48000.0, false));
    // Refused only after the device has moved to 48 kHz, so startPlayback has to ask for 44.1 kHz
    // again and meets the refusal. The fixture lifts the refusal in TearDown.
    KV::Audio::KvNullAudioIODevice::setRefusedSampleRate(44100.0, "rate refused");
    EXPECT_THROW(controller.startPlayback(), KV::ErrorHandling::KvError);
    EXPECT_FALSE(controller.isPlaying());
}

// Every state change stops playback; leaving project processing rewinds
// unless it was a save; entering the disc layout re-reads the side. Each case
// is the run of transitions the state machine makes (leaving a state, then
// entering the next, both with the transition's event).
TEST_F(KvAudioControllerTransportTest, StateChangesStopAndReReadTheSide)
{
    // One step of the state machine: the test passes the same event to the exit and to the entry.
    struct Transition
    {
        StateId exited;
        EventId event;
        StateId entered;
    };
    struct Case
    {
        std::string name;
        std::vector<Transition> transitions;
        int expected_playhead;
        int moves; // of the playhead, one position message each
    };
    const Transition finished{StateId::ProjectProcessing, EventId::ProjectProcessingDidFinish, StateId::DiscLayout};
    const Transition cancelled{StateId::ProjectProcessing, EventId::ProjectProcessingDidCancel, StateId::DiscLayout};
    const auto starting = [](EventId event) { return Transition{StateId::DiscLayout, event, StateId::ProjectProcessing}; };
    // Load and save end with the same finished transition but leave the playhead at 0 and at 1500,
    // so the outcome depends on the event that started the processing. The load after a save shows
    // that an earlier save must not keep the later load from rewinding. On the switch to the 800
    // sample side, 1500 is pulled back to the last sample, 799, not to the length as in
    // setPlayheadPosition.
    const std::vector<Case> cases{
        {"load", {starting(EventId::LoadProject), finished}, 0, 1},
        {"new project", {starting(EventId::NewProject), finished}, 0, 1},
        {"save", {starting(EventId::SaveProject), finished}, 1500, 0},
        {"cancelled save", {starting(EventId::SaveProject), cancelled}, 1500, 0},
        {"load after a save", {starting(EventId::SaveProject), finished, starting(EventId::LoadProject), finished}, 0,
         1},
        {"groove processing", {{StateId::DiscLayout, EventId::GenerateGroove, StateId::GrooveProcessing}}, 1500, 0},
        {"side switch to a shorter side", {{StateId::DiscLayout, EventId::SwitchCurrentSide, StateId::DiscLayout}}, 799,
         1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_handler.getProjectData().reset();
        // A case that switches sides leaves index 1 current, so side 0 is selected again before
        // the next one.
        m_handler.setCurrentSideIndex(0);
        addTracks({1000, 1000});
        auto& second_side = m_handler.getProjectData().addSide();
        KV::Data::KvTrack track("short", "Short", 0, 800);
        track.getAudioBufferRef().setSize(2, 800);
        track.getAudioBufferRef().clear();
        second_side.addTrack(track);

        PositionMessageCounter messages;
        auto& controller = makeController();
        controller.setPlayheadPosition(1500);
        controller.startPlayback();
        // Two messages: the move to 1500 and the marker. Starting at 1500 of 2000 samples needs no
        // rewind and so adds none.
        ASSERT_TRUE(settle(messages, 2));
        for (const auto& t : c.transitions)
        {
            const auto event = std::make_shared<TestEvent>(t.event);
            controller.StateExit(t.exited, event);
            EXPECT_FALSE(controller.isPlaying());
            // The index changes between exit and entry because the controller reads the side again
            // on entering the disc layout.
            if (t.event == EventId::SwitchCurrentSide)
                m_handler.setCurrentSideIndex(1);
            controller.StateEntry(t.entered, event);
            EXPECT_FALSE(controller.isPlaying());
        }
        EXPECT_EQ(controller.getPlayheadPosition(), c.expected_playhead);
        // The move to 1500 and two markers make 3, plus the moves caused by the transitions: 4 for
        // a load, 3 for a save.
        const int expected = 3 + c.moves;
        EXPECT_TRUE(settle(messages, expected));
        EXPECT_EQ(messages.count(), expected);
    }
}

TEST_F(KvAudioControllerTransportTest, ComponentPublishesTheControllerOnce)
{
    KV::Lifecycle::KvComponent_AudioController component;
    EXPECT_EQ(static_cast<int>(component.getComponentId()), 12);
    component.create();
    // A separate InterfaceManager object sees what the component published, so registrations are
    // shared between instances.
    InterfaceManager registry;
    ASSERT_TRUE(registry.hasInterface<KvIAudioController>());
    EXPECT_NE(dynamic_cast<KvAudioController*>(registry.getInterface<KvIAudioController>()), nullptr);
    KV::Lifecycle::KvComponent_AudioController second;
    // The second component was not created before; its create must fail while the first one's
    // controller is still published.
    EXPECT_THROW(second.create(), Orlisk::Lib::Exception::OrliskException);
    component.destroy();
    EXPECT_FALSE(registry.hasInterface<KvIAudioController>());
    // After one destroy the component counts as not created, so a repeated destroy is an error and
    // not a silent no-op.
    EXPECT_THROW(component.destroy(), Orlisk::Lib::Exception::OrliskException);
}
} // namespace
