/*
 * Wires the bar's buttons to command ids and keeps the time label in step with the playhead. The
 * constructor fetches its interfaces before it builds the controls, because setting up a button
 * already goes through the command handler. After that, time flows two ways through the label: the
 * display timer copies the playhead into it, and a finished edit is parsed back into a sample
 * position. Text set from code is sent without notification, so a refresh is not mistaken for
 * typing. State entries merely adapt the label.
 */
#include "UserInterface/Sections/Control/KvTransportControlSection.h"

#include "Components/AudioController/KvIAudioController.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Infrastructure/Common/KvStringConverter.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Command/KvCommandHandler.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
namespace
{
using KV::Messaging::KvMessageHandler;

// Changes a command's tick by message, so the bar needs the command's id and no reference to the
// menu or button that shows it.
void postTransportTick(KvCommandIdentifier command, bool ticked)
{
    KvMessageHandler::postMessageAsync(new KvCommandHandler::MessageChangeCommandTicked(command, ticked));
}
} // namespace

KvTransportControlSection::KvTransportControlSection()
{
    InterfaceManager registry;
    m_audio_controller = registry.getInterface<KvIAudioController>();
    m_command_handler = registry.getInterface<KvICommandHandler>();
    m_project_state = registry.getInterface<KV::ProjectHandling::KvIProjectState>();
    // Must come after the lookups above: setupButton() calls through m_command_handler.
    setupTransportControls();
}

KvTransportControlSection::~KvTransportControlSection() = default;

void KvTransportControlSection::setupTransportControls()
{
    addAndMakeVisible(m_time_display);
    m_time_display.setFont(styleFont(16));
    m_time_display.setJustificationType(juce::Justification::centredRight);
    // resized() makes the label exactly as tall as its font, so a border would take that room from
    // the digits.
    m_time_display.setBorderSize(juce::BorderSize<int>(0));
    m_time_display.setColour(juce::Label::textColourId, styleColour(3));
    m_time_display.setColour(juce::Label::backgroundWhenEditingColourId, styleColour(17));
    m_time_display.setColour(juce::Label::textWhenEditingColourId, styleColour(1));
    m_time_display.setColour(juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    // A single click edits; losing the focus keeps what was typed.
    m_time_display.setEditable(true, false, false);
    // The same text serves in resized() to measure the label's width; keep the two alike when the
    // time format changes.
    m_time_display.setText("00:00.000", juce::dontSendNotification);

    using KV::ErrorHandling::KvTryCatchWrappedCallable;
    m_time_display.onTextChange = KvTryCatchWrappedCallable([this] { applyTypedTime(); });
    // Typed digits and Return must reach the editor, not a shortcut.
    m_time_display.onEditorShow = KvTryCatchWrappedCallable(
        [] { KvMessageHandler::postMessageAsync(new KvCommandHandler::MessagePauseAllCommands()); });
    // Counterpart of the pause above: without it the shortcuts would stay paused after the first
    // edit.
    m_time_display.onEditorHide = KvTryCatchWrappedCallable(
        [] { KvMessageHandler::postMessageAsync(new KvCommandHandler::MessageResumeAllCommands()); });

    using Id = KvCommandIdentifier;
    setupButton(m_digital_master_button, 14, Id::TransportPlayDigitalMaster);
    // Starting ticks: digital master on here, and further down groove view on and scope view off.
    postTransportTick(Id::TransportPlayDigitalMaster, true);
    setupButton(m_analog_preview_button, 8, Id::TransportPlayAnalogPreview);
    setupButton(m_play_button, 26, Id::TransportTogglePlayback);
    setupButton(m_skip_backward_button, 37, Id::TransportSkipToPreviousTrack);
    setupButton(m_skip_forward_button, 38, Id::TransportSkipToNextTrack);
    for (auto* button : {&m_rewind_button, &m_forward_button})
    {
        // Rewind and forward act on the press and repeat while held: nominally at 0 ms, at 300 ms,
        // then every 30 ms, so a hold of one second gives about 25 steps. The -1 keeps the repeat
        // rate from speeding up.
        button->setTriggeredOnMouseDown(true);
        button->setRepeatSpeed(300, 30, -1);
    }
    setupButton(m_rewind_button, 34, Id::TransportRewind);
    setupButton(m_forward_button, 35, Id::TransportForward);
    setupButton(m_generate_button, 28, Id::ProjectGenerate);
    setupButton(m_groove_view_button, 17, Id::AnalysisShowGrooveView);
    postTransportTick(Id::AnalysisShowGrooveView, true);
    setupButton(m_scope_view_button, 33, Id::AnalysisShowScopeView);
    postTransportTick(Id::AnalysisShowScopeView, false);
}

// Shows the button and leaves its click to the command handler, which links it to the command; no
// click callback is set here. m_command_handler must be set before the call.
void KvTransportControlSection::setupButton(KvDrawableButton& button, int drawable, KvCommandIdentifier command)
{
    addAndMakeVisible(button);
    button.setDrawables(styleDrawable(drawable), 3);
    m_command_handler->setCommandToTrigger(&button, command);
}

// Runs when an edit has changed the label's text. The text is turned into samples and written back
// from that number, so the label shows the time as understood, not as typed, and the playhead
// moves to the same value.
void KvTransportControlSection::applyTypedTime()
{
    const int samples = KV::Util::KvStringConverter::parseTimecode(m_time_display.getText(false));
    // With a notification this rewrite could call onTextChange, and so this method, again.
    m_time_display.setText(KV::Util::KvStringConverter::samplesToTimeString(samples, false),
                           juce::dontSendNotification);
    m_audio_controller->setPlayheadPosition(samples);
}

void KvTransportControlSection::updateTimeDisplay()
{
    // Setting a label's text closes its open editor, so a timer tick would throw away what the
    // user is typing.
    if (m_time_display.isBeingEdited())
        return;
    m_time_display.setText(
        KV::Util::KvStringConverter::samplesToTimeString(m_audio_controller->getPlayheadPosition(), false),
        juce::dontSendNotification);
}

// Opening the editor from code runs onEditorShow just as a click does, so the shortcuts are paused
// here too.
void KvTransportControlSection::showTimestampEditor()
{
    m_time_display.showEditor();
}

void KvTransportControlSection::paint(juce::Graphics&)
{
}

// Places the controls as a chain that starts at the play button, 30 units left of the centre. Each
// later control is placed against one already placed, so the calls must keep their order; the play
// button's size is passed on through EqualSize.
void KvTransportControlSection::resized()
{
    const auto s = static_cast<int>(styleDimension(11));
    const float g = styleDimension(7);
    const float gap_before_time = styleDimension(4);
    const float gap_between_groups = 1.5f * gap_before_time;
    const juce::Font& font = m_time_display.getFont();
    // The width comes from a fixed sample text, not the current time, so the buttons don't shift
    // as the digits change.
    m_time_display.setSize(static_cast<int>(font.getStringWidthFloat("00:00.000") + g),
                           static_cast<int>(font.getHeight()));

    using L = KvLayout;
    m_play_button.setSize(s, s);
    L::relative(this, m_play_button, L::CenterHorizontally | L::CenterVertically, -30.0f, 0.0f);
    const int same = L::EqualSize | L::AlignTopEdge;
    L::relative(m_play_button, m_rewind_button, L::AttachLeft | same, g, 0.0f);
    L::relative(m_rewind_button, m_skip_backward_button, L::AttachLeft | same, g, 0.0f);
    // No EqualSize here: the label keeps the size measured above and is centred on the button's
    // height instead of sharing its top edge.
    L::relative(m_skip_backward_button, m_time_display, L::AttachLeft | L::CenterVertically, gap_before_time, 0.0f);
    L::relative(m_play_button, m_forward_button, L::AttachRight | same, g, 0.0f);
    L::relative(m_forward_button, m_skip_forward_button, L::AttachRight | same, g, 0.0f);
    L::relative(m_skip_forward_button, m_generate_button, L::AttachRight | same, gap_between_groups, 0.0f);
    L::relative(m_generate_button, m_digital_master_button, L::AttachRight | same, gap_between_groups, 0.0f);
    L::relative(m_digital_master_button, m_analog_preview_button, L::AttachRight | same, g, 0.0f);
    L::relative(m_analog_preview_button, m_groove_view_button, L::AttachRight | same, gap_between_groups, 0.0f);
    L::relative(m_groove_view_button, m_scope_view_button, L::AttachRight | same, g, 0.0f);
}

void KvTransportControlSection::StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr)
{
    using StateMachineClient::StateId;
    switch (state)
    {
    case StateId::DiscLayout:
        // Without track data there is no position to type, so the label is disabled.
        m_time_display.setEnabled(m_project_state->hasFlags(KV::ProjectHandling::ProjectStateFlags::HasTrackData));
        m_time_display.setColour(juce::Label::textColourId, styleColour(1));
        break;
    // Processing states leave the label as the last DiscLayout entry set it; a state not listed
    // here trips the assertion.
    case StateId::ProjectProcessing:
    case StateId::GrooveProcessing:
    case StateId::TracksProcessing:
        break;
    default:
        KV_ASSERT(!"Unknown StateEvent id in switch case");
        break;
    }
}

void KvTransportControlSection::StateExit(StateMachineClient::StateId, StateMachineClient::EventPtr)
{
}
} // namespace KV::UI
