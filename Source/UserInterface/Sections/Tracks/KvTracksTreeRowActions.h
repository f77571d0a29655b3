#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"

namespace KV::Data
{
class KvProjectData;
class KvSide;
class KvTrack;
} // namespace KV::Data

namespace KV::UI
{
// What the side and track rows do to the project beyond showing it. The
// rows can be rebuilt at any time, so a change that arrives later (a
// confirmed effects dialog, a committed title) finds its side or track again
// by its id, under a project-data write try-lock, and does nothing when it
// is gone.
class KvTracksTreeRowActions
{
public:
    using MessagePauseAllCommands =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::PauseAllCommands, KV::Messaging::KvMessageEmptyPayload>;
    using MessageResumeAllCommands =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ResumeAllCommands, KV::Messaging::KvMessageEmptyPayload>;
    using MessageEffectSettingsChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::EffectSettingsChanged, KV::Messaging::KvMessageEmptyPayload>;
    using MessageTrackTitlesChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::TrackTitlesChanged, KV::Messaging::KvMessageEmptyPayload>;
    using MessageTrackSelectionChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::TrackSelectionChanged, KV::Messaging::KvMessageEmptyPayload>;

    KvTracksTreeRowActions() = delete;

    // The side or track of that id; null when there is none.
    static KV::Data::KvSide* findSide(KV::Data::KvProjectData& project, const juce::Uuid& id);
    static KV::Data::KvTrack* findTrack(KV::Data::KvProjectData& project, const juce::Uuid& id);

    // Opens the effects dialog modally over a clone of the effects. Commands
    // are paused while it is open. On Ok the clone replaces the effects of
    // the side (isSide) or track of that id.
    static void showEffectsDialog(const juce::String& heading, std::shared_ptr<KV::Data::KvAudioEffectsContainer> clone,
                                  const juce::Uuid& target, bool isSide);

    // The end of the effects dialog with its result.
    static void effectsDialogClosed(int result, const std::shared_ptr<KV::Data::KvAudioEffectsContainer>& clone,
                                    const juce::Uuid& target, bool isSide);

    static void postMessage(KV::Messaging::KvMessageId id);
};
} // namespace KV::UI
