#pragma once

#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"
#include "Components/ProjectData/Typewrapper/ValuePool.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadSettingsChanged.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>

namespace KV::ProjectHandling
{
// What the open project holds and what of it is out of date, as one atomic
// word, and the analysis parameter shown. Changes of effects, layout,
// analysis settings or metadata mark the project unsaved (and its results
// out of date) and are announced with ProjectStateFlagsChanged.
//
// clearFlags starts a new project's word. A settings or metadata message
// that was posted before it belongs to the project that was replaced and is
// ignored when it arrives later, so a loaded project does not turn unsaved
// depending on when the message loop gets round to it.
class KvProjectState : public KvIProjectState, public KV::Messaging::KvMessageListener<KvProjectState>
{
public:
    using EffectSettingsChangedMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::EffectSettingsChanged, KV::Messaging::KvMessageEmptyPayload>;
    using LayoutSettingsChangedMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::LayoutSettingsChanged,
                                 KV::Messaging::KvMessagePayloadSettingsChanged>;
    using AnalysisSettingsChangedMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::AnalysisSettingsChanged,
                                 KV::Messaging::KvMessagePayloadSettingsChanged>;
    using ApplicationSettingsChangedMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ApplicationSettingsChanged,
                                 KV::Messaging::KvMessageEmptyPayload>;
    using ProjectMetadataChangedMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ProjectMetadataChanged, KV::Messaging::KvMessageEmptyPayload>;
    using ProjectStateFlagsChangedMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ProjectStateFlagsChanged,
                                 KV::Messaging::KvMessageEmptyPayload>;

    KvProjectState();
    ~KvProjectState() override;

    KvProjectState(const KvProjectState&) = delete;
    KvProjectState& operator=(const KvProjectState&) = delete;

    void clearFlags() override;
    bool hasFlags(ProjectStateFlags mask) const override;
    void addFlag(ProjectStateFlags flag) override;
    void removeFlag(ProjectStateFlags flag) override;

    void setAnalysisParameter(KV::Data::KvAnalysisParameter parameter) override;
    KV::Data::KvAnalysisParameter getAnalysisParameter() const override;

    // The whole word, for logs and tests.
    std::uint32_t getFlags() const noexcept { return m_flags.load(); }

    void handleMessageApplicationSettingsChanged(const ApplicationSettingsChangedMessage& message);
    void handleMessageEffectSettingsChanged(const EffectSettingsChangedMessage& message);
    void handleMessageLayoutSettingsChanged(const LayoutSettingsChangedMessage& message);
    void handleMessageAnalysisSettingsChanged(const AnalysisSettingsChangedMessage& message);
    void handleMessageProjectMetadataChanged(const ProjectMetadataChangedMessage& message);

private:
    // Unsaved, and the results out of date where they exist.
    void markChanged(ProjectStateFlags present, std::initializer_list<ProjectStateFlags> out_of_date);
    bool isFromReplacedProject(const KV::Messaging::KvMessageBase& message) const;
    static void postFlagsChanged();

    std::atomic<std::uint32_t> m_flags{0};
    KV::Data::KvProjectDataType<KV::Data::KvAnalysisParameter, Orlisk::Typewrapper::ValuePool> m_analysis_parameter;
    // Messages with a lower send id were posted before the last clearFlags.
    std::atomic<std::int32_t> m_first_current_send_id{0};
};
} // namespace KV::ProjectHandling
