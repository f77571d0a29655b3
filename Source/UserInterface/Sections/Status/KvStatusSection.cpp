/*
 * Drives a status bar from state machine transitions, messages and a one-shot timer. Leaving a
 * state writes the text for the event and entering one appends an ending to what is shown, so the
 * exit has to come before the entry; the timer later puts back the ready text. Every change of
 * status text or progress goes through setStatusInfo, which holds back the ready text while the
 * waveform reports work and lays the section out again. The fields at the right are refreshed at
 * construction, on endings and on progress reports; two of them need the project's read lock and
 * keep their old content when it is taken.
 */
#include "UserInterface/Sections/Status/KvStatusSection.h"

#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvStringConverter.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Utilities/KvFile.h"

namespace KV::UI
{
namespace
{
using StateMachineClient::EventId;
namespace Text = KV::Resources;

// The status text shown on leaving a state for the event; null: unchanged.
const Text::TextKey* exitText(EventId event)
{
    switch (event)
    {
    // This event also has an entry text, so one transition writes the idle text here and then
    // appends the ready text to it.
    case EventId::SetInitalState: return &Text::TextIdMainStatusIdle;
    case EventId::AddTracks: return &Text::TextIdMainStatusAddTracks;
    case EventId::AddSide: return &Text::TextIdMainStatusAddSide;
    case EventId::RemoveSides: return &Text::TextIdMainStatusRemoveSides;
    case EventId::RemoveTracks: return &Text::TextIdMainStatusRemoveTracks;
    case EventId::MoveTracks: return &Text::TextIdMainStatusMoveTracks;
    case EventId::NewProject: return &Text::TextIdMainStatusCreateNewProject;
    case EventId::LoadProject: return &Text::TextIdMainStatusLoadingProject;
    case EventId::SaveProject: return &Text::TextIdMainStatusSavingProject;
    case EventId::ExportProject: return &Text::TextIdMainStatusExportProject;
    case EventId::GenerateGroove: return &Text::TextIdMainStatusGenerateGroove;
    case EventId::ClearGroove: return &Text::TextIdMainStatusClearGroove;
    case EventId::CancelGrooveProcessing: return &Text::TextIdMainStatusCancelGrooveProcessing;
    default: return nullptr;
    }
}

// The text appended on entering a state for the event; null: nothing.
const Text::TextKey* entryText(EventId event)
{
    switch (event)
    {
    // The finish and cancel events have no exit text, so these endings land behind whatever the
    // job last wrote to the label.
    case EventId::TracksProcessingDidFinish:
    case EventId::ProjectProcessingDidFinish:
    case EventId::GrooveProcessingDidFinish: return &Text::TextIdMainStatusDone;
    case EventId::TracksProcessingDidCancel:
    case EventId::ProjectProcessingDidCancel:
    case EventId::GrooveProcessingDidCancel: return &Text::TextIdMainStatusCancelled;
    case EventId::SetInitalState: return &Text::TextIdMainStatusReady;
    default: return nullptr;
    }
}

void setUpInfoLabel(juce::Component& owner, juce::Label& label, const juce::Font& font, const Text::TextKey& tooltip)
{
    owner.addAndMakeVisible(label);
    label.setFont(font);
    label.setBorderSize(juce::BorderSize<int>(0));
    label.setJustificationType(juce::Justification::centredRight);
    label.setTooltip(Text::translate(tooltip));
}
} // namespace

KvStatusSection::KvStatusSection()
    : m_project_handler(InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectHandler>())
{
    using KV::Messaging::KvMessageHandler;
    KvMessageHandler::registerMessageCallback(this, &KvStatusSection::handleMessageProjectSampleRateChanged);
    KvMessageHandler::registerMessageCallback(this, &KvStatusSection::handleMessageUpdateStatusInfo);
    KvMessageHandler::registerMessageCallback(this, &KvStatusSection::handleMessageWaveformBusyChanged);

    // Added without being made visible: the bar takes no room in the layout until setStatusInfo
    // gets a progress between 0 and 1.
    addChildComponent(m_progress_bar);
    m_progress_bar.setColour(juce::ProgressBar::foregroundColourId, styleColour(2));
    m_progress_bar.setPercentageDisplay(false);
    m_progress_bar.setEnabled(false);
    m_progress_bar.setVisible(false);

    addAndMakeVisible(m_status_label);
    m_status_label.setFont(styleFont(19));
    // resized() gives the label just the measured width of its text, so a border would cut into
    // it.
    m_status_label.setBorderSize(juce::BorderSize<int>(0));

    setUpInfoLabel(*this, m_audio_format_label, styleFont(19), Text::TextIdMainStatusSectionTooltipAudioFormat);
    setUpInfoLabel(*this, m_project_size_label, styleFont(19), Text::TextIdMainStatusSectionTooltipProjectSize);
    setUpInfoLabel(*this, m_disk_space_label, styleFont(19), Text::TextIdMainStatusSectionTooltipDiskSpace);

    // The first two return early if the read lock is taken, leaving their labels blank until a
    // later refresh.
    updateAudioFormatInfo();
    updateProjectSizeInfo();
    updateDiskSpaceInfo();
}

KvStatusSection::~KvStatusSection()
{
    // Stopped here, while the labels still exist: the timer base is destroyed only after the
    // members that timerCallback writes to.
    stopTimer();
    stopListening();
}

void KvStatusSection::timerCallback()
{
    // A JUCE timer repeats until stopped; this makes it fire once per start.
    stopTimer();
    setStatusInfo(Text::translate(Text::TextIdMainStatusReady), false, -1.0);
}

void KvStatusSection::setStatusInfo(const juce::String& text, bool append, double progress)
{
    // An empty text leaves the label and the waiting flag as they are and changes only the bar.
    if (text.isNotEmpty())
    {
        // Worked out anew for each text: with work shown, a plain "Ready" sets the flag and
        // appears as "Updating…", and any later text clears it, so the end of the work does not
        // overwrite that text. An appended "Ready" is never held back.
        m_ready_waits = !append && m_work_shown && text == Text::translate(Text::TextIdMainStatusReady);
        const juce::String shown = m_ready_waits ? Text::translate(Text::TextIdMainStatusUpdating) : text;
        m_status_label.setText(append ? m_status_label.getText() + shown : shown, juce::dontSendNotification);
    }
    // Anything outside 0 to 1 hides the bar; callers pass -1.0 for that.
    const bool shown = progress >= 0.0 && progress <= 1.0;
    m_progress_bar.setEnabled(shown);
    m_progress_bar.setVisible(shown);
    // The bar was constructed on a reference to m_progress, so writing the member moves it. Hiding
    // the bar keeps the last value.
    if (shown)
        m_progress = progress;
    // The label's width follows its text and its left edge depends on whether the bar is visible,
    // so both changes need a new layout.
    resized();
}

juce::String KvStatusSection::audioFormatText(bool hasAudio, double sampleRate)
{
    // Written as a negated comparison so that a NaN rate also gives the empty text.
    if (!hasAudio || !(sampleRate > 0.0))
        return {};
    const double khz = sampleRate / 1000.0;
    // Whole kilohertz are shown without a decimal: 48000 gives "48", while 44100 leaves a
    // remainder of 100 and gives "44.1".
    const bool whole = std::fmod(sampleRate, 1000.0) == 0.0;
    return "PCM " + KV::Util::KvStringConverter::getUTF8Character(KV::Util::UTF8Character::MiddleDot) + " " +
           (whole ? juce::String(static_cast<juce::int64>(khz)) : juce::String(khz, 1)) + " kHz";
}

void KvStatusSection::updateAudioFormatInfo()
{
    // The buffers are measured under the lock: a job may be filling them.
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    // Tries without waiting; if a job holds the lock, the label keeps its last text.
    if (!lock.tryLock(KV::ProjectHandling::AccessType::Read))
        return;
    const bool has_audio = m_project_handler->getUsedMemorySize() != 0;
    // Released before the label is touched, so the lock is held only for the measurement.
    lock.unlock(KV::ProjectHandling::AccessType::Read);
    m_audio_format_label.setText(audioFormatText(has_audio, KV::Audio::KvSampleRateHandler::getSampleRate()),
                                 juce::dontSendNotification);
}

void KvStatusSection::updateProjectSizeInfo()
{
    // The working folder is measured under the lock: a load replaces it.
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    if (!lock.tryLock(KV::ProjectHandling::AccessType::Read))
        return;
    const auto size = m_project_handler->getWorkingDirectorySize();
    lock.unlock(KV::ProjectHandling::AccessType::Read);
    // An empty working folder hides the field instead of showing a zero size; the next non-zero
    // size shows it again.
    if (size == 0)
    {
        m_project_size_label.setVisible(false);
        return;
    }
    m_project_size_label.setText(
        Text::translateAndReplace(Text::TextIdMainStatusSectionUsed,
                                  {"Size", KV::Util::KvStringConverter::getMemorySizeString(
                                               static_cast<juce::uint64>(size))}),
        juce::dontSendNotification);
    m_project_size_label.setVisible(true);
}

void KvStatusSection::updateDiskSpaceInfo()
{
    // A negative count is clamped to 0 below, since the cast to unsigned would turn it into an
    // enormous size.
    const auto free = KV::Util::KvFile::getTempDataDirectory().getBytesFreeOnVolume();
    m_disk_space_label.setText(
        Text::translateAndReplace(Text::TextIdMainStatusSectionFree,
                                  {"Size", KV::Util::KvStringConverter::getMemorySizeString(
                                               static_cast<juce::uint64>(juce::jmax<juce::int64>(0, free)))}),
        juce::dontSendNotification);
}

void KvStatusSection::handleMessageProjectSampleRateChanged(const KvMessageProjectSampleRateChanged&)
{
    updateAudioFormatInfo();
}

void KvStatusSection::handleMessageUpdateStatusInfo(const KvMessageUpdateStatusInfo& message)
{
    const auto& payload = message.getPayload();
    const juce::String text = juce::String::fromUTF8(payload.getStatusText().c_str());
    const double p = payload.getValue();
    // Reports come in percent, so 50 becomes 0.5 on the bar. A value outside 0 to 100 means text
    // only: the bar is hidden and the fields at the right are not measured again.
    if (p >= 0.0 && p <= 100.0)
    {
        setStatusInfo(text, false, p / 100.0);
        updateAudioFormatInfo();
        updateProjectSizeInfo();
        updateDiskSpaceInfo();
        return;
    }
    setStatusInfo(text, false, -1.0);
}

void KvStatusSection::handleMessageWaveformBusyChanged(const KvMessageWaveformBusyChanged& message)
{
    // Stored first, because setStatusInfo reads it to decide between "Ready" and "Updating…".
    m_work_shown = message.getPayload().get<0>();
    const juce::String ready = Text::translate(Text::TextIdMainStatusReady);
    // A "Ready" shown gives way to the work now under way, and one waiting shows now.
    if (m_work_shown ? m_status_label.getText() == ready : m_ready_waits)
        setStatusInfo(ready, false, -1.0);
}

void KvStatusSection::StateExit(StateMachineClient::StateId, StateMachineClient::EventPtr event)
{
    if (const auto* key = exitText(StateMachineClient::getEventIdOf(event)))
    {
        // What begins now keeps its text until it ends: the earlier end's
        // return to "Ready" would put its own ending after "Ready".
        stopTimer();
        setStatusInfo(Text::translate(*key), false, -1.0);
    }
}

void KvStatusSection::StateEntry(StateMachineClient::StateId, StateMachineClient::EventPtr event)
{
    const auto* key = entryText(StateMachineClient::getEventIdOf(event));
    if (key == nullptr)
        return;
    setStatusInfo(Text::translate(*key), true, -1.0);
    // Starting a running timer begins the delay again, so a second ending within the two seconds
    // gets its full time.
    startTimer(ready_delay_ms);
    updateAudioFormatInfo();
    updateProjectSizeInfo();
    updateDiskSpaceInfo();
}

void KvStatusSection::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Adding 1 before truncating rounds up, so a width of 71.4 gives 72 and the last character is
    // not cut.
    const int text_width =
        static_cast<int>(m_status_label.getFont().getStringWidthFloat(m_status_label.getText()) + 1.0f);
    if (m_progress_bar.isVisible())
    {
        const int bar_height = h / 4;
        m_progress_bar.setBounds(0, (h - bar_height) / 2 + 1, m_field_width, bar_height);
        // Centres the label on the bar. With h = 20 the bar is 5 high at y = 8, this gives 8 - 7 =
        // 1, and the label goes to y = 0 with x = 65.
        const int bar_centre_top = m_progress_bar.getY() + (bar_height - h) / 2;
        m_status_label.setBounds(m_progress_bar.getRight() + 5, bar_centre_top - 1, text_width, h);
    }
    else
        m_status_label.setBounds(0, 0, text_width, h);

    // Placed from the right edge inwards, each field from the one before. With w = 600 they start
    // at 540, 460 and 380.
    m_disk_space_label.setBounds(w - m_field_width, 0, m_field_width, h);
    m_project_size_label.setBounds(m_disk_space_label.getX() - m_field_gap - m_field_width, 0, m_field_width, h);
    m_audio_format_label.setBounds(m_project_size_label.getX() - m_field_gap - m_field_width, 0, m_field_width, h);
}

void KvStatusSection::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float fw = static_cast<float>(m_field_width);
    const float gap = static_cast<float>(m_field_gap);
    g.setColour(styleColour(8));
    // The separators stand in the middle of the gaps resized() leaves: with w = 600 at x = 530 and
    // 450. Both use the same field width and gap, so the two methods must change together.
    g.fillRoundedRectangle(w - fw - gap / 2.0f, 8.0f, 1.0f, h - 14.0f, 1.0f);
    g.fillRoundedRectangle(w - 2.0f * fw - 1.5f * gap, 8.0f, 1.0f, h - 14.0f, 1.0f);
}
} // namespace KV::UI
