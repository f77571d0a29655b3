/*
 * Stands in for, or listens to, the parts of the program a control bar talks to, so that a test
 * can see what the bar read, applied or posted. The audio and preset classes implement the
 * program's interfaces and keep what passed through them. The message listeners register on
 * construction and note messages when these are delivered, not when they are posted, so a test has
 * to run the message loop before it looks at them. Each listener must exist before the delivery it
 * is to see.
 */
#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "Components/AudioController/KvIAudioController.h"
#include "Components/Presets/KvIPresetHandler.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Source/UserInterface/Sections/KvFakeAudioController.h"
#include "Support/KvTestSupport.h"
#include "UserInterface/Command/KvCommandHandler.h"
#include "UserInterface/Command/KvICommandHandler.h"

namespace KV::Test
{
// The real audio controller seen through a recorder: every call goes on to
// it, and the last play position and levels handed out are kept, so a test
// knows what a paint or a timer tick read.
class KvRecordingAudioController : public KvIAudioController
{
public:
    // Keeps a reference without owning it: the real controller must outlive the recorder.
    explicit KvRecordingAudioController(KvIAudioController& real) : m_real(real) {}
    // Not passed on, so a run level set through the recorder leaves the real controller as it is.
    void setRunLevel(RunLevel) override {}
    void prepareToPlay(int samples, double rate) override { m_real.prepareToPlay(samples, rate); }
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override { m_real.getNextAudioBlock(info); }
    void releaseResources() override { m_real.releaseResources(); }
    void startPlayback() override { m_real.startPlayback(); }
    void stopPlayback() override { m_real.stopPlayback(); }
    bool isPlaying() override { return m_real.isPlaying(); }
    void setPlayAnalogPreview(bool preview) override { m_real.setPlayAnalogPreview(preview); }
    void setMuted(bool muted) override { m_real.setMuted(muted); }
    bool isMuted() override { return m_real.isMuted(); }
    void setPlayheadPosition(int position) override { m_real.setPlayheadPosition(position); }
    void offsetPlayheadPosition(int samples) override { m_real.offsetPlayheadPosition(samples); }
    void offsetPlayheadPositionSeconds(double seconds) override { m_real.offsetPlayheadPositionSeconds(seconds); }
    void offsetPlayheadPositionRevolutions(int turns) override { m_real.offsetPlayheadPositionRevolutions(turns); }
    void stepPlayhead(bool forward) override { m_real.stepPlayhead(forward); }
    void skipPlayhead(bool forward) override { m_real.skipPlayhead(forward); }
    void returnToLastPlayPosition() override { m_real.returnToLastPlayPosition(); }
    // Stores and returns the value of a single read, so a test compares against exactly the
    // position the caller got, even while playback moves on.
    int getPlayheadPosition() override { return m_last_position = m_real.getPlayheadPosition(); }
    float getCurrentVUValue(int channel) override
    {
        // The channel indexes a two-element array without a check, so it must be 0 or 1.
        return m_last_vu[static_cast<std::size_t>(channel)] = m_real.getCurrentVUValue(channel);
    }
    float getCurrentPeakHoldValue(int channel) override
    {
        const float peak = m_real.getCurrentPeakHoldValue(channel);
        // The real value is read even when hidden. A caller then gets -1, which the meter tests
        // use for a state without a peak mark.
        return m_hide_peaks ? -1.0f : peak;
    }

    bool m_hide_peaks = false;
    // Stays -1 until the position is first asked for.
    int m_last_position = -1;
    std::array<float, 2> m_last_vu{0.0f, 0.0f};

private:
    KvIAudioController& m_real;
};

// A preset handler with lists the test sets; records every application and
// whether the applying thread held the project-data write lock.
class KvFakePresetHandler : public KV::Preset::KvIPresetHandler
{
public:
    using Ptr = KV::Preset::KvPreset::Ptr;

    // The preset belongs to no list yet; a test puts it into m_factory or m_user itself.
    static Ptr makePreset(const std::string& name, bool factory, bool is_default = false, bool modified = false)
    {
        auto preset = std::make_shared<KV::Preset::KvPreset>(name);
        preset->setFactoryPreset(factory);
        preset->setIsDefaultPreset(is_default);
        preset->setModified(modified);
        return preset;
    }

    void setRunLevel(RunLevel) override {}
    // Refused calls change neither the lists nor the pointer passed in, and report PresetNotFound.
    KV::Preset::Result addPreset(KV::Preset::PresetType, std::string, Ptr&) override { return refuse(); }
    KV::Preset::Result duplicatePreset(Ptr, Ptr&) override { return refuse(); }
    KV::Preset::Result deletePreset(Ptr) override { return refuse(); }
    KV::Preset::Result modifyPreset(Ptr, KV::Preset::ModifyType) override { return refuse(); }
    KV::Preset::Result setDefaultPreset(Ptr) override { return refuse(); }
    KV::Preset::Result changePosition(const KV::Preset::PresetId&, KV::Preset::PositionChangeDirection, int) override
    {
        return refuse();
    }
    KV::Preset::KvPresetPtrVector getPresets(KV::Preset::PresetType type) override
    {
        // Copies, as the real handler hands out.
        KV::Preset::KvPresetPtrVector copies;
        // Any type other than Factory yields the user list. Each call builds new objects, so
        // changing a returned preset does not touch the lists, and pointers from two calls never
        // match. The lists must hold no null, since each entry is dereferenced.
        for (const auto& preset : type == KV::Preset::PresetType::Factory ? m_factory : m_user)
            copies.push_back(std::make_shared<KV::Preset::KvPreset>(*preset));
        return copies;
    }
    // Succeeds for every id, even one that is in neither list. Both records grow together, so
    // entry i of each describes the same application.
    KV::Preset::Result applyPreset(const KV::Preset::PresetId& preset_id) override
    {
        m_applied.push_back(preset_id);
        // Asked during the call itself, because the lock may be gone by the time the test looks.
        m_lock_held_when_applied.push_back(
            KV::ProjectHandling::KvProjectDataLock::isAccessAllowed(KV::ProjectHandling::AccessType::Write));
        return KV::Preset::Result::Ok;
    }
    KV::Preset::Result applyDefaultPreset() override { return refuse(); }

    KV::Preset::KvPresetPtrVector m_factory;
    KV::Preset::KvPresetPtrVector m_user;
    std::vector<KV::Preset::PresetId> m_applied;
    std::vector<bool> m_lock_held_when_applied;

private:
    static KV::Preset::Result refuse() { return KV::Preset::Result::PresetNotFound; }
};

// Counts PauseAllCommands and ResumeAllCommands as they are delivered.
class KvPauseResumeCounter : public KV::Messaging::KvMessageListener<KvPauseResumeCounter>
{
public:
    KvPauseResumeCounter()
    {
        // The parameter type of the callback selects the message, so each kind needs its own
        // registration.
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvPauseResumeCounter::onPause);
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvPauseResumeCounter::onResume);
    }
    // Ends delivery before the counters are destroyed.
    ~KvPauseResumeCounter() override { stopListening(); }
    void onPause(const KV::UI::KvCommandHandler::MessagePauseAllCommands&) { ++m_pauses; }
    void onResume(const KV::UI::KvCommandHandler::MessageResumeAllCommands&) { ++m_resumes; }
    int m_pauses = 0;
    int m_resumes = 0;
};

// Every ChangeCommandTicked as it is delivered: command and ticked state.
class KvTickRecorder : public KV::Messaging::KvMessageListener<KvTickRecorder>
{
public:
    KvTickRecorder() { KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvTickRecorder::onTicked); }
    ~KvTickRecorder() override { stopListening(); }
    void onTicked(const KV::UI::KvCommandHandler::MessageChangeCommandTicked& message)
    {
        // Appended in order of delivery, with repeats kept, so a test can check the sequence and
        // not just the final state.
        m_ticks.emplace_back(static_cast<int>(message.getPayload().getCommandId()), message.getPayload().getValue());
    }
    std::vector<std::pair<int, bool>> m_ticks;
};

// Counts the invocations of one command through the command manager.
class KvCommandInvocationCounter : public juce::ApplicationCommandManagerListener
{
public:
    explicit KvCommandInvocationCounter(KV::UI::KvCommandIdentifier command) : m_command(static_cast<int>(command))
    {
        // The manager keeps a plain pointer to this listener, so the destructor has to remove it
        // again.
        manager().addListener(this);
    }
    ~KvCommandInvocationCounter() override { manager().removeListener(this); }
    void applicationCommandInvoked(const juce::ApplicationCommandTarget::InvocationInfo& info) override
    {
        // The manager reports invocations of all its commands; the others are skipped here.
        if (info.commandID == m_command)
            ++m_count;
    }
    void applicationCommandListChanged() override {}
    int count() const { return m_count; }

private:
    // Looked up on each use and dereferenced at once, so the command handler must be available
    // both when the counter is created and when it is destroyed. Both lookups have to reach the
    // same manager for the removal to work.
    static juce::ApplicationCommandManager& manager()
    {
        return *InterfaceManager().getInterface<KV::UI::KvICommandHandler>()->getCommandManager();
    }
    int m_command;
    int m_count = 0;
};

// Sets commands' enabled or ticked state through the command handler's
// messages and waits until they are delivered.
inline bool postCommandStates(const std::vector<std::pair<KV::UI::KvCommandIdentifier, bool>>& enabled,
                              const std::vector<std::pair<KV::UI::KvCommandIdentifier, bool>>& ticked)
{
    using KV::Messaging::KvMessageHandler;
    using KV::UI::KvCommandHandler;
    // Enabled states are posted ahead of ticked ones, each list in its own order. Either list may
    // be empty, as the ticked one is in the SetUp of the analysis section test.
    for (const auto& [command, value] : enabled)
        KvMessageHandler::postMessageAsync(new KvCommandHandler::MessageChangeCommandEnabled(command, value));
    for (const auto& [command, value] : ticked)
        KvMessageHandler::postMessageAsync(new KvCommandHandler::MessageChangeCommandTicked(command, value));
    // Passes on the result of the wait, so callers can assert that the states have arrived before
    // they go on.
    return deliverPosted();
}

} // namespace KV::Test
