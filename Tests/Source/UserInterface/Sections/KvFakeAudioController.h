#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include "Components/AudioController/KvIAudioController.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::Test
{
// Puts a test double in the registry in place of the real service while it
// lives; the components built meanwhile use the double.
template <class Interface>
class KvInterfaceSwap
{
public:
    explicit KvInterfaceSwap(Interface* replacement)
    {
        InterfaceManager registry;
        m_real = registry.getInterface<Interface>();
        registry.removeInterface<Interface>();
        registry.setInterface<Interface>(replacement);
    }
    ~KvInterfaceSwap()
    {
        InterfaceManager registry;
        registry.removeInterface<Interface>();
        registry.setInterface<Interface>(m_real);
    }
    KvInterfaceSwap(const KvInterfaceSwap&) = delete;
    KvInterfaceSwap& operator=(const KvInterfaceSwap&) = delete;

private:
    Interface* m_real = nullptr;
};

// An audio controller whose levels, mute state and play position the test
// sets. It records every position it is asked for (unclamped, in order);
// given a side length it clamps the position to the side as the real one
// does, and it can announce each move as the real one does.
class KvFakeAudioController : public KvIAudioController
{
public:
    using PositionChanged = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::AudioPlaybackPositionChanged,
                                                     KV::Messaging::KvMessageEmptyPayload>;

    void setRunLevel(RunLevel) override {}
    void prepareToPlay(int, double) override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo&) override {}
    void releaseResources() override {}
    void startPlayback() override {}
    void stopPlayback() override {}
    bool isPlaying() override { return false; }
    void setPlayAnalogPreview(bool) override {}
    void setMuted(bool muted) override { m_muted = muted; }
    bool isMuted() override { return m_muted; }
    void setPlayheadPosition(int position) override
    {
        m_positions.push_back(position);
        m_position = m_side_length < 0 ? position : std::clamp(position, 0, m_side_length);
        if (m_announce_positions)
            KV::Messaging::KvMessageHandler::postMessageAsync(new PositionChanged());
    }
    void offsetPlayheadPosition(int) override {}
    void offsetPlayheadPositionSeconds(double) override {}
    void offsetPlayheadPositionRevolutions(int) override {}
    void stepPlayhead(bool) override {}
    void skipPlayhead(bool) override {}
    void returnToLastPlayPosition() override {}
    int getPlayheadPosition() override { return m_position; }
    float getCurrentVUValue(int channel) override { return m_vu[static_cast<std::size_t>(channel)]; }
    float getCurrentPeakHoldValue(int channel) override { return m_peak[static_cast<std::size_t>(channel)]; }

    void setLevels(float vu, float peak)
    {
        m_vu = {vu, vu};
        m_peak = {peak, peak};
    }

    std::vector<int> m_positions;
    int m_position = 0;
    // Below 0: no side, positions are kept as given.
    int m_side_length = -1;
    bool m_announce_positions = false;
    bool m_muted = false;
    std::array<float, 2> m_vu{-1.0f, -1.0f};
    std::array<float, 2> m_peak{-1.0f, -1.0f};
};
} // namespace KV::Test
