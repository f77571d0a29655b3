/*
 * Shows the issue list under a title with warning and error counts, and a hint text in the list's
 * place when there is nothing to list. An application-settings message, a change of the displayed
 * parameter and entry into the disc layout state all lead to update. That refreshes the list
 * model, picks the hint, posts the ticked state of the settings command and then renews the counts
 * and the layout. Project data is read through tryLock, and a failed attempt leaves the parts that
 * depend on it as they were.
 */
#include "UserInterface/Sections/Analysis/KvAnalysisSection.h"

#include <algorithm>

#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/ProjectHandling/ProjectStateFlags.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvCommandIdentifier.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadCommandIdAndBool.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvIStyle.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "UserInterface/Sections/Analysis/KvAnalysisParameterFollower.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
using KV::Data::KvIssueFilter;
using KV::Data::KvIssueLevel;
using KV::Data::KvIssueSorting;
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
using namespace KV::Resources;

namespace
{
using MessageAnalysisSettingsTicked =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ChangeCommandTicked,
                             KV::Messaging::KvMessagePayloadCommandIdAndBool>;
// Side length of both count icons; unlike the margins and the settings button, it does not come
// from the style.
constexpr int analysis_icon_size = 15;
} // namespace

KvAnalysisSection::KvAnalysisSection()
{
    // Fetched first, because the settings button below needs the command handler and the first
    // count needs the project state.
    InterfaceManager registry;
    m_command_handler = registry.getInterface<KvICommandHandler>();
    m_project_state = registry.getInterface<KV::ProjectHandling::KvIProjectState>();

    KV::Messaging::KvMessageHandler::registerMessageCallback(
        this, &KvAnalysisSection::handleMessageApplicationSettingsChanged);

    m_title_label.setFont(styleFont(0));
    m_title_label.setColour(juce::Label::textColourId, styleColour(2));
    m_title_label.setText(translate(TextIdMainAnalysisSectionTitle).toUpperCase(), juce::dontSendNotification);
    addAndMakeVisible(m_title_label);

    m_hint_label.setFont(styleFont(10));
    m_hint_label.setColour(juce::Label::textColourId, styleColour(26));
    m_hint_label.setText(translate(TextIdMainAnalysisSectionPreAnalysisHint), juce::dontSendNotification);
    m_hint_label.setMinimumHorizontalScale(1.0f);
    m_hint_label.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(m_hint_label);

    m_settings_button.setDrawables(styleDrawable(19), 5);
    m_command_handler->setCommandToTrigger(&m_settings_button, KvCommandIdentifier::ShowAnalysisSettings);
    addAndMakeVisible(m_settings_button);

    // Set up alike but left without text; updateErrorCountLabels fills them and hides a label
    // together with its icon when its count is zero.
    for (auto* label : {&m_warning_count_label, &m_error_count_label})
    {
        label->setFont(styleFont(6));
        label->setColour(juce::Label::textColourId, styleColour(25));
        label->setJustificationType(juce::Justification::centredLeft);
        label->setMinimumHorizontalScale(1.0f);
        label->setBorderSize(juce::BorderSize<int>(0));
    }
    addAndMakeVisible(m_warning_icon);
    addAndMakeVisible(m_warning_count_label);
    addAndMakeVisible(m_error_icon);
    addAndMakeVisible(m_error_count_label);

    // A row holds six lines of its font plus a margin above and below: at 10 points and a margin
    // of 7 that is 60 + 14 = 74.
    const float m = styleDimension(7);
    // The style gives its fonts by point height; that is the height rows and labels are measured in.
    m_list_box.setRowHeight(
        static_cast<int>(static_cast<float>(juce::roundToInt(6.0 * styleFont(13).getHeightInPoints())) + 2.0f * m));
    m_list_box.setModel(&m_list_box_model);
    addAndMakeVisible(m_list_box);

    // Gives the first counts and layout. Project data notifications are requested only after this,
    // when all child components are set up.
    updateErrorCountLabels();
    registerForNotifications();
}

// Ends both sources of callbacks before the members they use are destroyed, and detaches the list
// box so that it cannot reach the model during teardown.
KvAnalysisSection::~KvAnalysisSection()
{
    stopListening();
    unregisterFromNotifications();
    m_list_box.setModel(nullptr);
}

void KvAnalysisSection::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const float m = styleDimension(7);

    m_title_label.setSize(w, static_cast<int>(m_title_label.getFont().getHeightInPoints()));
    KvLayout::relative(this, m_title_label, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, 0.0f, 0.0f);

    const int button = static_cast<int>(styleDimension(11));
    m_settings_button.setSize(button, button);
    KvLayout::relative(m_title_label, m_settings_button, KvLayout::AlignRightEdge | KvLayout::CenterVertically, 0.0f,
                       0.0f);

    // Both labels get the width of three digits, so the icons keep their places while the counts
    // change between one and three digits.
    const juce::Font count_font = m_error_count_label.getFont();
    for (auto* label : {&m_warning_count_label, &m_error_count_label})
        label->setSize(count_font.getStringWidth("000"), static_cast<int>(count_font.getHeightInPoints()));
    m_warning_icon.setSize(analysis_icon_size, analysis_icon_size);
    m_error_icon.setSize(analysis_icon_size, analysis_icon_size);

    // From the settings button leftwards: error pair, then warning pair.
    juce::Component* anchor = &m_settings_button;
    // Puts the target to the left of the current anchor and then makes it the new anchor, so
    // successive calls form a chain. The order of the calls is therefore the order on screen, from
    // right to left.
    const auto place = [&anchor, m](juce::Component& target)
    {
        KvLayout::relative(*anchor, target, KvLayout::AttachLeft | KvLayout::CenterVertically, m, 0.0f);
        anchor = &target;
    };
    // A hidden pair takes no space: without errors, the warning pair moves up to the settings
    // button.
    if (m_error_count_label.isVisible())
    {
        place(m_error_count_label);
        place(m_error_icon);
    }
    if (m_warning_count_label.isVisible())
    {
        place(m_warning_count_label);
        place(m_warning_icon);
    }

    // The list starts one margin below the title and keeps a margin at the sides and bottom. A
    // width of 300 with a margin of 7 leaves 286, and a section too small for its margins gives 0
    // rather than a negative size.
    const int top = m_title_label.getHeight() + static_cast<int>(m);
    m_list_box.setBounds(static_cast<int>(m), top, std::max(0, w - 2 * static_cast<int>(m)),
                         std::max(0, h - static_cast<int>(m) - top));
    // The hint covers the same area as the list, which stays visible beneath it.
    m_hint_label.setBounds(m_list_box.getBounds());
}

void KvAnalysisSection::paint(juce::Graphics& g)
{
    // The argument true also counts focus held by a child such as the list box. An empty list is
    // not highlighted, even with focus.
    const bool highlighted = m_list_box_model.getNumRows() > 0 && hasKeyboardFocus(true);
    const float m = styleDimension(7);
    const auto list = m_list_box.getBounds().toFloat();
    // Extends the list's bounds by one margin on each side, undoing the inset from resized so that
    // the rows do not touch the frame.
    const juce::Rectangle<float> panel(list.getX() - m, list.getY() - m, std::max(0.0f, list.getWidth() + 2 * m),
                                       std::max(0.0f, list.getHeight() + 2 * m));
    m_style->drawTextBoxBackground(g, panel, highlighted ? 1 : 0, 0);
}

void KvAnalysisSection::focusOfChildComponentChanged(FocusChangeType)
{
    // The highlight in paint depends on where the focus is, and a focus change inside the section
    // does not otherwise repaint the panel.
    repaint();
}

void KvAnalysisSection::update()
{
    // The model must be renewed before updateContent, which asks it for the row count and the row
    // components.
    m_list_box_model.update(m_project_state->getAnalysisParameter());
    m_list_box.updateContent();

    KvIssueFilter filter = KvIssueFilter::WarningsAndErrors;
    bool any_issues = false;
    // Warnings or errors of any parameter, the one shown included.
    bool other_parameters = false;
    bool has_groove = false;
    {
        // The lock lives only in this block. The values are copied out, so the label changes, the
        // message and the second lock in updateErrorCountLabels all come after its release.
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        // The list has been refreshed by now, but the hint, the ticked state and the counts keep
        // their earlier values until the next update.
        if (!lock.tryLock(AccessType::Read))
            return;
        const auto access = lock.getAccess();
        filter = access.getProjectSettingsConst().m_analysis_settings.m_issue_level_filter.get();
        const auto& issues = access.getCurrentSideConst().getIssueContainerRefConst();
        // Asks for both levels whatever filter is set, to tell issues hidden by the filter from
        // issues that do not exist.
        any_issues = !issues
                          .getIssues(m_project_state->getAnalysisParameter(), KvIssueSorting::Timestamp,
                                     KvIssueFilter::WarningsAndErrors)
                          .empty();
        other_parameters = !issues.getAllIssues(KvIssueSorting::Timestamp, KvIssueFilter::WarningsAndErrors).empty();
        has_groove = m_project_state->hasFlags(KV::ProjectHandling::ProjectStateFlags::HasGrooveData);
    }

    const bool filtered = filter != KvIssueFilter::WarningsAndErrors;
    // Missing groove data comes first and shows the hint whatever the list holds. Otherwise an
    // empty list is explained: if the level filter hides the shown parameter's only issues, the
    // filter warning appears; if that parameter has none but another does, the text about other
    // parameters appears; if there are none at all, the plain result text appears.
    if (!has_groove)
    {
        m_hint_label.setText(translate(TextIdMainAnalysisSectionPreAnalysisHint), juce::dontSendNotification);
        m_hint_label.setVisible(true);
    }
    else if (m_list_box_model.getNumRows() > 0)
    {
        m_hint_label.setVisible(false);
    }
    else
    {
        // Clean only when nothing is hidden, by the level filter or by the parameter shown.
        const auto& hint = filtered && any_issues ? TextIdMainAnalysisSectionPostAnalysisWarning
                           : other_parameters     ? TextIdMainAnalysisSectionPostAnalysisOtherParameters
                                                  : TextIdMainAnalysisSectionPostAnalysisHint;
        m_hint_label.setText(translate(hint), juce::dontSendNotification);
        m_hint_label.setVisible(true);
    }

    // The settings command is ticked while the level filter is anything but warnings and errors,
    // so menus can show that the list may be incomplete. It is posted on each run that gets this
    // far, whether or not the filter changed.
    KV::Messaging::KvMessageHandler::postMessageAsync(
        new MessageAnalysisSettingsTicked(KvCommandIdentifier::ShowAnalysisSettings, filtered));
    updateErrorCountLabels();
}

void KvAnalysisSection::updateErrorCountLabels()
{
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Read))
        return;
    // Counts the shown parameter's issues without the level filter, so the header can report
    // errors that the list leaves out. The sorting has no effect on the counts.
    const auto issues = lock.getAccess().getCurrentSideConst().getIssueContainerRefConst().getIssues(
        m_project_state->getAnalysisParameter(), KvIssueSorting::Timestamp, KvIssueFilter::WarningsAndErrors);
    const auto count = [&issues](KvIssueLevel level)
    {
        return static_cast<int>(std::count_if(issues.begin(), issues.end(),
                                               [level](const auto& issue) { return issue.m_level.get() == level; }));
    };
    const int warnings = count(KvIssueLevel::Warning);
    const int errors = count(KvIssueLevel::Error);

    m_warning_count_label.setText(juce::String(warnings), juce::dontSendNotification);
    m_error_count_label.setText(juce::String(errors), juce::dontSendNotification);
    m_warning_count_label.setVisible(warnings > 0);
    m_warning_icon.setVisible(warnings > 0);
    m_error_count_label.setVisible(errors > 0);
    m_error_icon.setVisible(errors > 0);
    // The layout places only visible pairs, so it has to run again after the visibility is set.
    resized();
}

void KvAnalysisSection::handleMessageApplicationSettingsChanged(const MessageApplicationSettingsChanged&)
{
    update();
}

// This can arrive on the thread that changed the parameter, while update touches components, so
// the refresh is handed to the message thread. Changes of other items are ignored.
void KvAnalysisSection::projectDataItemChanged(KV::Data::KvNotificationData::Ptr data)
{
    if (KvAnalysisParameterFollower::isParameterChange(*data))
        KvAnalysisParameterFollower::refreshOnMessageThread(this, &KvAnalysisSection::update);
}

// Limits the notifications to the one item that projectDataItemChanged reacts to.
KV::Data::KvNotificationProfile::EntryList KvAnalysisSection::getNotificationRegistrations()
{
    return KvAnalysisParameterFollower::registrations();
}

void KvAnalysisSection::StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr)
{
    using StateMachineClient::StateId;
    switch (state)
    {
    // Rows are renewed on entry to the disc layout. The processing states leave the previous list
    // standing, and a state not named here is a failed check.
    case StateId::DiscLayout:
        update();
        break;
    case StateId::ProjectProcessing:
    case StateId::GrooveProcessing:
    case StateId::TracksProcessing:
        break;
    default:
        KV_ASSERT(!"Unknown StateEvent id in switch case");
        break;
    }
}

// Nothing to undo: entering a state starts nothing that has to be stopped on leaving it.
void KvAnalysisSection::StateExit(StateMachineClient::StateId, StateMachineClient::EventPtr) {}
} // namespace KV::UI
