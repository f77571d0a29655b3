/*
 * Keeps the project's state flags in one atomic word and turns change messages into flag changes.
 * Each settings or metadata handler first drops messages that belong to a replaced project, then
 * goes through markChanged, which clears IsSaved, marks existing results out of date and announces
 * the change. The send id stored by clearFlags is what separates old messages from new ones. The
 * analysis parameter is held beside the flags and restricted to a fixed pool of values.
 */
#include "Components/ProjectHandling/KvProjectState.h"

#include "Components/ProjectData/ProjectSettings/SettingsChangeOrigin.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Logging/KvLog.h"

namespace KV::ProjectHandling
{
using KV::Data::KvAnalysisParameter;
using KV::Messaging::KvMessageHandler;

KvProjectState::KvProjectState() : m_analysis_parameter(KV::Data::ItemId::AnalysisParameter)
{
    // A fresh state starts with the same two flags that clearFlags sets.
    addFlag(ProjectStateFlags::IsSaved);
    addFlag(ProjectStateFlags::IsTemporary);

    KvMessageHandler::registerMessageCallback(this, &KvProjectState::handleMessageEffectSettingsChanged);
    KvMessageHandler::registerMessageCallback(this, &KvProjectState::handleMessageLayoutSettingsChanged);
    KvMessageHandler::registerMessageCallback(this, &KvProjectState::handleMessageAnalysisSettingsChanged);
    KvMessageHandler::registerMessageCallback(this, &KvProjectState::handleMessageApplicationSettingsChanged);
    KvMessageHandler::registerMessageCallback(this, &KvProjectState::handleMessageProjectMetadataChanged);

    // These four values are the ones the setter accepts; the second argument is Velocity, itself a
    // member of the pool.
    m_analysis_parameter.setValuePool(
        {KvAnalysisParameter::Width, KvAnalysisParameter::Depth, KvAnalysisParameter::Land, KvAnalysisParameter::Velocity},
        KvAnalysisParameter::Velocity);
}

KvProjectState::~KvProjectState()
{
    // Ends the message callbacks while the members they use still exist.
    stopListening();
}

// The send id is moved on before the flags are replaced. In the reverse order, an old message
// handled between the two steps would still pass as current and take IsSaved away from the new
// project.
void KvProjectState::clearFlags()
{
    // Later messages count; earlier ones were about the replaced project.
    m_first_current_send_id = KvMessageHandler::getNextSendId();
    // One store: a reader on another thread never sees a word between the
    // old one and the new project's.
    m_flags = static_cast<std::uint32_t>(ProjectStateFlags::IsSaved | ProjectStateFlags::IsTemporary);
    KV_LOG(Debug, General, "Project State Flag added: " << KV::Enum::name(ProjectStateFlags::IsSaved));
    KV_LOG(Debug, General, "Project State Flag added: " << KV::Enum::name(ProjectStateFlags::IsTemporary));
    KV_LOG(Debug, General, "Project State Flags cleared.");
}

// True only when every bit of the mask is set, so a combined mask asks for all of its flags, not
// for one of them. A mask without bits is always satisfied.
bool KvProjectState::hasFlags(ProjectStateFlags mask) const
{
    const auto bits = static_cast<std::uint32_t>(mask);
    return (m_flags.load() & bits) == bits;
}

// An atomic OR, so flags set at the same time from another thread are not lost. Neither this nor
// removeFlag announces the change; markChanged does that after its last flag.
void KvProjectState::addFlag(ProjectStateFlags flag)
{
    m_flags.fetch_or(static_cast<std::uint32_t>(flag));
    KV_LOG(Debug, General, "Project State Flag added: " << KV::Enum::name(flag));
}

void KvProjectState::removeFlag(ProjectStateFlags flag)
{
    m_flags.fetch_and(~static_cast<std::uint32_t>(flag));
    KV_LOG(Debug, General, "Project State Flag removed: " << KV::Enum::name(flag));
}

void KvProjectState::setAnalysisParameter(KvAnalysisParameter parameter)
{
    const KV::Data::KvNotificationChangeInfo change_info(KV::Data::KvNotificationAction::ProjectState_General);
    // Refused without a word when outside the pool; reported even when unchanged.
    m_analysis_parameter.set(parameter, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                             Orlisk::Typewrapper::ChangeSource::Setter);
}

KvAnalysisParameter KvProjectState::getAnalysisParameter() const
{
    return m_analysis_parameter.getRef();
}

// Application settings leave the flags alone: the project is not marked unsaved and nothing is
// announced.
void KvProjectState::handleMessageApplicationSettingsChanged(const ApplicationSettingsChangedMessage&) {}

void KvProjectState::handleMessageEffectSettingsChanged(const EffectSettingsChangedMessage& message)
{
    // This message has an empty payload and so no origin to look at; the send id is the only
    // filter here.
    if (isFromReplacedProject(message))
        return;
    markChanged(ProjectStateFlags::HasGrooveData, {ProjectStateFlags::GrooveNeedsUpdate,
                                                   ProjectStateFlags::AnalysisNeedsUpdate,
                                                   ProjectStateFlags::PreviewNeedsUpdate});
}

void KvProjectState::handleMessageLayoutSettingsChanged(const LayoutSettingsChangedMessage& message)
{
    // Settings taken from a project file or the default preset change nothing.
    if (message.getPayload().getOrigin() == KV::Data::SettingsChangeOrigin::ProjectFileOrDefaultPreset
        || isFromReplacedProject(message))
        return;
    markChanged(ProjectStateFlags::HasGrooveData, {ProjectStateFlags::GrooveNeedsUpdate,
                                                   ProjectStateFlags::AnalysisNeedsUpdate,
                                                   ProjectStateFlags::PreviewNeedsUpdate});
}

void KvProjectState::handleMessageAnalysisSettingsChanged(const AnalysisSettingsChangedMessage& message)
{
    if (message.getPayload().getOrigin() == KV::Data::SettingsChangeOrigin::ProjectFileOrDefaultPreset
        || isFromReplacedProject(message))
        return;
    // The groove and the preview stay valid, since only the analysis is marked out of date.
    markChanged(ProjectStateFlags::HasAnalysisData, {ProjectStateFlags::AnalysisNeedsUpdate});
}

void KvProjectState::handleMessageProjectMetadataChanged(const ProjectMetadataChangedMessage& message)
{
    if (isFromReplacedProject(message))
        return;
    // Metadata makes the project unsaved but puts no result out of date, hence no flag to look for
    // and an empty list.
    markChanged(ProjectStateFlags::Empty, {});
}

// Results that do not exist cannot be out of date. With HasGrooveData missing, an effect change
// only clears IsSaved; with it present, the groove, analysis and preview flags are set as well.
// The announcement comes last, so that listeners read the finished word.
void KvProjectState::markChanged(ProjectStateFlags present, std::initializer_list<ProjectStateFlags> out_of_date)
{
    removeFlag(ProjectStateFlags::IsSaved);
    // Empty is ruled out first because hasFlags would accept a mask without bits.
    if (present != ProjectStateFlags::Empty && hasFlags(present))
        for (const auto flag : out_of_date)
            addFlag(flag);
    postFlagsChanged();
}

bool KvProjectState::isFromReplacedProject(const KV::Messaging::KvMessageBase& message) const
{
    // If clearFlags stored 40, a message with id 39 is dropped and one with id 40 counts.
    return message.getSendId() < m_first_current_send_id.load();
}

void KvProjectState::postFlagsChanged()
{
    KvMessageHandler::postMessageAsync(new ProjectStateFlagsChangedMessage());
}
} // namespace KV::ProjectHandling
