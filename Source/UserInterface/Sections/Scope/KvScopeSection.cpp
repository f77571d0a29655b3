/*
 * Keeps the scope view in step with the stored settings, the analysis parameter and the project
 * state. Changes arrive by four routes: command handlers, messages, project data notifications and
 * state machine entries. A handler for a stored setting writes it under a write lock and adjusts
 * the view, while the message handler for application settings reads everything back and pushes it
 * to the view and the command ticks. Project locks are only tried, so a busy project makes a
 * handler give up rather than wait.
 */
#include "UserInterface/Sections/Scope/KvScopeSection.h"

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Command/KvCommandHandler.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
using KV::Data::KvAnalysisParameter;
using KV::Data::KvGeneralSettings;
using KV::Messaging::KvMessageHandler;
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
using KV::ProjectHandling::ProjectStateFlags;
using StateMachineClient::StateId;

namespace
{
// This section changes ticks by posting this message and not by touching the command.
// toggleShown() takes the tick as the state to flip, so whoever changes what is shown must post
// the matching tick too.
void postScopeTick(KvCommandIdentifier command, bool ticked)
{
    KvMessageHandler::postMessageAsync(new KvCommandHandler::MessageChangeCommandTicked(command, ticked));
}
} // namespace

KvScopeSection::KvScopeSection()
{
    // A busy project leaves the section complete: the initial ticks then
    // come from the items' defaults.
    bool show_details = KvGeneralSettings().m_scope_view_show_details.get();
    bool show_legend = KvGeneralSettings().m_scope_view_show_legend.get();
    {
        // The lock has a scope of its own, so it is released before the messages, children and
        // buttons are set up.
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        if (lock.tryLock(AccessType::Read))
        {
            const auto& general = lock.getAccess().getApplicationSettingsConst().m_general_settings;
            show_details = general.m_scope_view_show_details.get();
            show_legend = general.m_scope_view_show_legend.get();
        }
    }
    // Both interfaces are fetched before anything that uses them: setupButton() goes through the
    // command handler, and the handlers registered below go through the project state.
    InterfaceManager registry;
    m_command_handler = registry.getInterface<KvICommandHandler>();
    m_project_state = registry.getInterface<KV::ProjectHandling::KvIProjectState>();
    KvMessageHandler::registerMessageCallback(this, &KvScopeSection::handleMessageApplicationSettingsChanged);
    KvMessageHandler::registerMessageCallback(this, &KvScopeSection::handleMessageAnalysisSettingsChanged);
    KvMessageHandler::registerMessageCallback(this, &KvScopeSection::handleMessageProjectStateFlagsChanged);
    setWantsKeyboardFocus(true);
    addAndMakeVisible(m_scope_view);
    addAndMakeVisible(m_title_label);
    m_title_label.setFont(styleFont(0));
    m_title_label.setColour(juce::Label::textColourId, styleColour(2));
    m_title_label.setText(KV::Resources::translate(KV::Resources::TextIdMainScopeSectionTitle),
                          juce::dontSendNotification);

    using Id = KvCommandIdentifier;
    // Makes the button visible, gives it its drawables and binds it to a command. A click
    // therefore takes the same way as any other trigger of that command.
    auto setupButton = [this](KvDrawableButton& button, int drawable, Id command)
    {
        addAndMakeVisible(button);
        button.setDrawables(styleDrawable(drawable), 3);
        m_command_handler->setCommandToTrigger(&button, command);
    };
    // The view shows what the ticks say from the start: no settings message
    // follows when there were no stored settings to read.
    setupButton(m_legend_button, 22, Id::AnalysisToggleScopeLegend);
    m_scope_view.setShowLegend(show_legend);
    postScopeTick(Id::AnalysisToggleScopeLegend, show_legend);
    setupButton(m_details_button, 13, Id::AnalysisToggleScopeDetails);
    m_scope_view.setShowDetails(show_details);
    postScopeTick(Id::AnalysisToggleScopeDetails, show_details);
    setupButton(m_zoom_button, 45, Id::AnalysisToggleScopeZoom);
    setupButton(m_ruler_button, 30, Id::AnalysisToggleScopeRuler);
    // The ruler's tick starts as shown without a look at the setting; the handler for application
    // settings later posts the stored value.
    postScopeTick(Id::AnalysisToggleScopeRuler, true);
    // Hidden until a change of the project state flags or the entry into the disc layout state
    // tells whether the groove needs an update.
    m_scope_view.setShowGrooveWarning(false);
    // Comes last, so that a notification meets a section whose project state pointer and view are
    // ready.
    registerForNotifications();
}

KvScopeSection::~KvScopeSection()
{
    // Both sources of callbacks are cut off first, while the view and the other members they would
    // reach still exist.
    unregisterFromNotifications();
    stopListening();
}

KvAnalysisParameter KvScopeSection::getAnalysisParameter() const
{
    return m_project_state->getAnalysisParameter();
}

void KvScopeSection::update()
{
    // In JUCE a component also counts as disabled when one of its parents is, so disabling the
    // surrounding panel stops the updates as well.
    if (isEnabled())
        m_scope_view.update(getAnalysisParameter());
}

void KvScopeSection::handleMessageApplicationSettingsChanged(const ApplicationSettingsChangedMessage&)
{
    // These starting values are not shown to the user: either the lock succeeds and all five are
    // overwritten, or the method returns. Copying them out lets the lock go before the view is
    // touched.
    bool metric = true;
    bool ruler = true;
    bool legend = false;
    bool details = false;
    int zoom = 200;
    {
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        if (!lock.tryLock(AccessType::Read))
            return;
        const auto& settings = lock.getAccess().getApplicationSettingsConst();
        const auto& general = settings.m_general_settings;
        metric = settings.isDisplayUnitsMetric();
        ruler = general.m_scope_view_show_ruler.get();
        legend = general.m_scope_view_show_legend.get();
        details = general.m_scope_view_show_details.get();
        zoom = general.m_scope_view_ruler_zoom_factor.get();
    }
    m_scope_view.setDisplayUnitsMetric(metric);
    m_scope_view.setShowRuler(ruler);
    m_scope_view.setShowDetails(details);
    m_scope_view.setShowLegend(legend);
    // The zoom and units are set before the update() below, so that the new vertices are built for
    // them and not for the old view.
    m_scope_view.setZoomFactor(static_cast<float>(zoom));
    postScopeTick(KvCommandIdentifier::AnalysisToggleScopeRuler, ruler);
    postScopeTick(KvCommandIdentifier::AnalysisToggleScopeLegend, legend);
    postScopeTick(KvCommandIdentifier::AnalysisToggleScopeDetails, details);
    const auto parameter = getAnalysisParameter();
    m_scope_view.update(parameter);
    m_scope_view.setAnalysisParameter(parameter);
}

void KvScopeSection::handleMessageAnalysisSettingsChanged(const AnalysisSettingsChangedMessage&)
{
    const auto parameter = getAnalysisParameter();
    m_scope_view.update(parameter);
    m_scope_view.setAnalysisParameter(parameter);
}

void KvScopeSection::handleMessageProjectStateFlagsChanged(const ProjectStateFlagsChangedMessage&)
{
    // The warning follows the flag in both directions, so it also disappears once the groove is up
    // to date.
    m_scope_view.setShowGrooveWarning(m_project_state->hasFlags(ProjectStateFlags::GrooveNeedsUpdate));
    m_scope_view.update(getAnalysisParameter());
}

// Shared by the ruler, details and legend commands. The caller names the command whose tick is
// flipped, the view's setter and the setting to store; the three must belong together, or tick,
// view and setting drift apart.
void KvScopeSection::toggleShown(KvCommandIdentifier command, void (KvScopeGLComponent::*show)(bool), ShowItem item)
{
    // The present state is read from the tick, not from the setting. A command that cannot be
    // found counts as not shown, so the item is then switched on.
    const auto handle = m_command_handler->getCommand(command);
    const bool was_shown = handle != nullptr && handle->isTicked();
    const bool shown = !was_shown;
    (m_scope_view.*show)(shown);
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Write))
    {
        // Unstored, the change would leave the view out of step with the
        // setting and the tick: it is put back.
        (m_scope_view.*show)(was_shown);
        return;
    }
    // The setting is written through the member pointer while the write lock is still held; the
    // lock ends with the method.
    lock.getAccess().getApplicationSettings().m_general_settings.*item = shown;
    postScopeTick(command, shown);
}

// Steps through the zoom factors 50, 100 and 200 and back to 50. A busy project leaves both the
// setting and the view as they were.
void KvScopeSection::handleCommandAnalysisToggleScopeZoom()
{
    int zoom = 200;
    {
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        if (!lock.tryLock(AccessType::Write))
            return;
        auto& item = lock.getAccess().getApplicationSettings().m_general_settings.m_scope_view_ruler_zoom_factor;
        const int current = item.get();
        // Other stored values join the cycle at the next step up: 75 goes to 100 and 150 to 200.
        // From 200 upwards it starts again at 50.
        zoom = current < 100 ? 100 : (current < 200 ? 200 : 50);
        item = zoom;
    }
    // The factor goes in before the update, which builds vertices for it. The lock has been
    // released by then.
    m_scope_view.setZoomFactor(static_cast<float>(zoom));
    m_scope_view.update(getAnalysisParameter());
}

void KvScopeSection::handleCommandAnalysisToggleScopeRuler()
{
    toggleShown(KvCommandIdentifier::AnalysisToggleScopeRuler, &KvScopeGLComponent::setShowRuler,
                &KvGeneralSettings::m_scope_view_show_ruler);
}

// Acts on the view alone: no setting is stored and no tick changes.
void KvScopeSection::handleCommandAnalysisCenterScopeRuler()
{
    m_scope_view.centerRuler();
}

// Despite the command's name this switches the details inside the view, and it shares its tick and
// setting with the details button.
void KvScopeSection::handleCommandAnalysisParameterWindow()
{
    toggleShown(KvCommandIdentifier::AnalysisToggleScopeDetails, &KvScopeGLComponent::setShowDetails,
                &KvGeneralSettings::m_scope_view_show_details);
}

void KvScopeSection::handleCommandAnalysisToggleScopeLegend()
{
    toggleShown(KvCommandIdentifier::AnalysisToggleScopeLegend, &KvScopeGLComponent::setShowLegend,
                &KvGeneralSettings::m_scope_view_show_legend);
}

void KvScopeSection::paint(juce::Graphics& g)
{
    g.fillAll(styleColour(4));
}

// The argument true makes focus on a child count as well, so the view stays marked while a button
// in the panel has the focus.
void KvScopeSection::focusOfChildComponentChanged(FocusChangeType)
{
    m_scope_view.setHasFocus(hasKeyboardFocus(true));
    repaint();
}

// The buttons are placed from right to left, each against the one before, so the order of the
// calls matters. Read from the left they appear as zoom, ruler, details, legend.
void KvScopeSection::resized()
{
    const float d11 = styleDimension(11);
    const float d7 = styleDimension(7);
    const float d6 = styleDimension(6);
    const int fh = static_cast<int>(m_title_label.getFont().getHeight());
    m_title_label.setSize(getWidth(), fh);
    KvLayout::relative(this, m_title_label, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, 0.0f, 0.0f);
    // Only the legend button gets an explicit size; the others take it over through EqualSize.
    m_legend_button.setSize(static_cast<int>(d11), static_cast<int>(d11));
    KvLayout::relative(m_title_label, m_legend_button, KvLayout::AlignRightEdge | KvLayout::CenterVertically, 0.0f,
                       0.0f);
    const int attach = KvLayout::AttachLeft | KvLayout::EqualSize | KvLayout::AlignTopEdge;
    KvLayout::relative(m_legend_button, m_details_button, attach, d7, 0.0f);
    KvLayout::relative(m_details_button, m_ruler_button, attach, d7, 0.0f);
    KvLayout::relative(m_ruler_button, m_zoom_button, attach, d7, 0.0f);
    // The height starts at zero and the position is set below the title first; the last call then
    // stretches the view to the section's edges.
    m_scope_view.setBounds(0, 0, getWidth(), 0);
    KvLayout::relative(m_title_label, m_scope_view, KvLayout::AttachBelow, 0.0f, d6);
    KvLayout::relative(this, m_scope_view,
                       KvLayout::Stretch | KvLayout::AlignLeftEdge | KvLayout::AlignRightEdge
                           | KvLayout::AlignBottomEdge,
                       0.0f, 0.0f);
}

void KvScopeSection::projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification)
{
    // An empty notification is dropped before it is read. The domain and item tested here are
    // those asked for in getNotificationRegistrations(); a new item needs an entry in both places.
    if (!notification || notification->getDomain() != KV::Data::KvNotificationDomain::ProjectState
        || !notification->containsItem(KV::Data::ItemId::AnalysisParameter))
        return;
    const auto parameter = getAnalysisParameter();
    m_scope_view.update(parameter);
    m_scope_view.setAnalysisParameter(parameter);
}

KV::Data::KvNotificationProfile::EntryList KvScopeSection::getNotificationRegistrations()
{
    auto entry = std::make_shared<KV::Data::KvNotificationProfile::Entry>();
    entry->domain = KV::Data::KvNotificationDomain::ProjectState;
    entry->enabled_ids = {KV::Data::ItemId::AnalysisParameter};
    return {entry};
}

// Entering the disc layout brings the view and the warning up to date, as either may have changed
// during processing. The processing states need nothing here.
void KvScopeSection::StateEntry(StateId state, StateMachineClient::EventPtr)
{
    switch (state)
    {
        case StateId::DiscLayout:
            m_scope_view.update(getAnalysisParameter());
            m_scope_view.setShowGrooveWarning(m_project_state->hasFlags(ProjectStateFlags::GrooveNeedsUpdate));
            break;
        case StateId::ProjectProcessing:
        case StateId::GrooveProcessing:
        case StateId::TracksProcessing: break;
        // The negated string literal is false, so the assertion fails for each state not listed
        // above; a new state this listener can receive needs a case.
        default: KV_ASSERT(!"Unknown StateEvent id in switch case"); break;
    }
}
} // namespace KV::UI
