/*
 * Shows one track as a tree row and sends the user's edits back to the project. Number and start
 * time come from the item, while title, duration, effects state and gain control come from
 * readTrack(), which tries again later when the project is busy. Editing the title pauses the
 * commands in editorShown(); closing the editor runs editorHidden(), which calls storeTitle() to
 * write under a write lock and then resumes the commands. Outside an edit the row lets clicks
 * through to the tree, and handleItemClick() and handleItemDoubleClick() act on the item's clicks.
 */
#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentTrack.h"

#include "Components/AudioController/KvIAudioController.h"
#include "Components/ProjectData/Effects/KvAudioEffectGain.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Tracks/KvTrack.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvStringConverter.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeRowActions.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeView.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemTrack.h"

namespace KV::UI
{
namespace
{
using KV::Messaging::KvMessageId;

// readTrack() puts the new control straight into its unique_ptr. The track must hold a gain
// effect, as the pointer is used unchecked.
KvRowGainControl* makeTrackGainControl(const KV::Data::KvTrack& track)
{
    auto gain = track.getEffectsContainerRefConst().getEffect<KV::Data::KvEffectId::Gain, KV::Data::KvAudioEffectGain>();
    return new KvRowGainControl(gain->AudioGain, 1, gain);
}

} // namespace

KvTracksTreeViewComponentTrack::KvTracksTreeViewComponentTrack(KvTracksTreeViewItemTrack& item)
    : m_item(item), m_track_id(item.getTrackId())
{
    const juce::Colour number_colour = styleColour(2);
    const juce::Colour editing_colour = styleColour(1);
    const juce::Colour time_colour = styleColour(25);

    addAndMakeVisible(m_number_label);
    m_number_label.setFont(styleFont(14));
    m_number_label.setInterceptsMouseClicks(false, false);
    m_number_label.setColour(juce::Label::textColourId, number_colour);
    m_number_label.setText(trackNumberText(m_item.getTrackIndex()), juce::dontSendNotification);

    setUpTimeLabel(m_start_label, time_colour, styleFont(14), m_item.getStartSample());
    setUpTimeLabel(m_duration_label, time_colour, styleFont(14), 0);
    // Shown once the track has been read.
    m_duration_label.setText({}, juce::dontSendNotification);

    addAndMakeVisible(m_title_label);
    m_title_label.setInterceptsMouseClicks(false, false);
    m_title_label.setColour(juce::Label::backgroundWhenEditingColourId, editing_colour.withAlpha(0.2f));
    m_title_label.setColour(juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    m_title_label.setMinimumHorizontalScale(1.0f);
    m_title_label.setFont(styleFont(13));
    m_title_label.onEditorShow = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { editorShown(); });
    m_title_label.onEditorHide = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { editorHidden(); });

    addAndMakeVisible(m_effects_button);
    m_effects_button.setDrawables(styleDrawable(16), 2);
    m_effects_button.setEnabled(!m_item.isReadOnly());
    m_effects_button.setWantsKeyboardFocus(false);
    m_effects_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { showTrackEffects(); });

    setInterceptsMouseClicks(false, true);
    readTrack();
}

KvTracksTreeViewComponentTrack::~KvTracksTreeViewComponentTrack()
{
    // A rebuild while the title is edited ends the edit first, so that the
    // commands paused for it are resumed.
    if (m_title_label.isBeingEdited())
        m_title_label.hideEditor(true);
    // Cleared after hideEditor(), which runs editorHidden() through onEditorHide; the other way
    // round the commands would stay paused.
    m_title_label.onEditorShow = nullptr;
    m_title_label.onEditorHide = nullptr;
    m_effects_button.onClick = nullptr;
}

juce::String KvTracksTreeViewComponentTrack::trackNumberText(int trackIndex)
{
    const juce::String number(trackIndex + 1);
    // The index counts from 0: 8 becomes 9 and is shown as 09, while 9 becomes 10 and needs no
    // zero.
    return trackIndex < 9 ? "0" + number : number;
}

void KvTracksTreeViewComponentTrack::paint(juce::Graphics& g)
{
    // Selection wins over the stripe, which falls on odd indexes, so on the rows numbered 02, 04
    // and so on.
    if (m_item.isSelected())
        fillRowBand(g, styleColour(38).withAlpha(0.3f));
    else if (m_item.getTrackIndex() % 2 == 1)
        fillRowBand(g, styleColour(37).withAlpha(0.7f));
}

void KvTracksTreeViewComponentTrack::resized()
{
    // Order matters: each KvLayout::relative() call places its second component against the first,
    // which must already have its bounds. The time columns come first, then button and gain to
    // their left, then the number, and the title fills the gap.
    const float g = styleDimension(7);
    const int h = getHeight();
    layoutTimeColumns(m_start_label, m_duration_label);

    const int s = static_cast<int>(styleDimension(11) - 7.0f);
    m_effects_button.setSize(s, s);
    KvLayout::relative(m_start_label, m_effects_button, KvLayout::AttachLeft | KvLayout::CenterVertically, g, 0.0f);
    if (m_gain_control != nullptr)
    {
        m_gain_control->setSize(50, s);
        KvLayout::relative(m_effects_button, *m_gain_control, KvLayout::AttachLeft | KvLayout::CenterVertically, g,
                           0.0f);
    }
    // Before the first read there is no gain control and the title reaches to the button;
    // readTrack() lays out again once the control exists.
    const int title_end = m_gain_control != nullptr ? m_gain_control->getX() : m_effects_button.getX();

    m_number_label.setSize(static_cast<int>(numberColumnWidth(m_number_label)), h);
    KvLayout::relative(this, m_number_label, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, g, 0.0f);
    // With the number ending at 30 and title_end at 200 the title gets 170 pixels; in a row too
    // narrow for both it gets 0.
    m_title_label.setSize(juce::jmax(0, title_end - m_number_label.getRight()), h);
    KvLayout::relative(m_number_label, m_title_label, KvLayout::AttachRight | KvLayout::AlignTopEdge, 0.0f, 0.0f);
}

void KvTracksTreeViewComponentTrack::readTrack()
{
    // Other threads write the track under the write lock: read under the lock
    // too, by id (a retry may come after the tracks changed and before the
    // rebuild).
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    if (!lock.tryLock(KV::ProjectHandling::AccessType::Read))
    {
        m_read_retry.retryLater(KV_SOURCE_LOCATION, [this] { readTrack(); });
        return;
    }
    const auto* track = KvTracksTreeRowActions::findTrack(lock.getAccess().getProjectData(), m_track_id);
    if (track == nullptr)
        return;
    // A late retry can meet an open editor. Label::setText() would close it and throw away what
    // was typed.
    if (!m_title_label.isBeingEdited())
        m_title_label.setText(track->getTrackTitle(), juce::dontSendNotification);
    m_duration_label.setText(KV::Util::KvStringConverter::samplesToTimeString(track->getSampleCount(), false),
                             juce::dontSendNotification);
    m_effects_button.setToggleState(track->getEffectsContainerRefConst().isAnyEffectEnabledExceptGain(),
                                    juce::dontSendNotification);
    m_gain_control.reset(makeTrackGainControl(*track));
    lock.unlock(KV::ProjectHandling::AccessType::Read);
    addAndMakeVisible(*m_gain_control);
    m_gain_control->setWantsKeyboardFocus(false);
    m_gain_control->setEnabled(!m_item.isReadOnly());
    resized();
}

void KvTracksTreeViewComponentTrack::editTrackTitle()
{
    // Opening the editor fires onEditorShow, so the pausing in editorShown() happens here too.
    m_title_label.showEditor();
}

void KvTracksTreeViewComponentTrack::handleItemDoubleClick(const juce::MouseEvent& event)
{
    if (m_item.isReadOnly())
        return;
    // The tree hands the position relative to the item, which this row
    // fills; the event's component is the tree's content, not the item.
    if (m_title_label.getBounds().contains(event.getPosition()))
        editTrackTitle();
}

void KvTracksTreeViewComponentTrack::handleItemClick()
{
    // The view gets the side index as well as the sample; without a tracks view as owner only the
    // sample goes to the audio controller.
    if (auto* view = dynamic_cast<KvTracksTreeView*>(m_item.getOwnerView()))
        view->moveTrackPlayhead(m_item.getSideIndex(), m_item.getStartSample());
    else
        InterfaceManager().getInterface<KvIAudioController>()->setPlayheadPosition(m_item.getStartSample());
}

// Title and effects are copied under one lock, so they belong to the same state of the track. The
// dialog opens on the copy after the lock's scope has ended.
void KvTracksTreeViewComponentTrack::showTrackEffects()
{
    juce::String title;
    std::shared_ptr<KV::Data::KvAudioEffectsContainer> clone;
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        if (!lock.tryLock(KV::ProjectHandling::AccessType::Read))
        {
            m_effects_retry.retryLater(KV_SOURCE_LOCATION, [this] { showTrackEffects(); });
            return;
        }
        const auto* track = KvTracksTreeRowActions::findTrack(lock.getAccess().getProjectData(), m_track_id);
        if (track == nullptr)
            return;
        title = track->getTrackTitle();
        clone = track->getEffectsContainerRefConst().clone();
    }
    const auto heading =
        KV::Resources::translateAndReplace(KV::Resources::TextIdDialogEffectsTrack, {"Label", title});
    KvTracksTreeRowActions::showEffectsDialog(heading, clone, m_track_id, false);
}

// The text editor is a child of the label, so the label must let clicks reach its children during
// an edit. The row's second argument stays true, as its button and gain control take clicks with
// or without an edit.
void KvTracksTreeViewComponentTrack::setTitleTakesClicks(bool takesClicks)
{
    m_title_label.setInterceptsMouseClicks(takesClicks, takesClicks);
    setInterceptsMouseClicks(takesClicks, true);
}

void KvTracksTreeViewComponentTrack::editorShown()
{
    setTitleTakesClicks(true);
    KvTracksTreeRowActions::postMessage(KvMessageId::PauseAllCommands);
}

void KvTracksTreeViewComponentTrack::editorHidden()
{
    // Whatever happens to the title, the row takes no clicks again and the
    // commands paused by the editor are resumed.
    const auto finish = [this]
    {
        setTitleTakesClicks(false);
        KvTracksTreeRowActions::postMessage(KvMessageId::ResumeAllCommands);
    };
    try
    {
        storeTitle(m_title_label.getText(false));
    }
    catch (...)
    {
        finish();
        throw;
    }
    // Outside the try block, so that an exception from finish() itself does not run it a second
    // time.
    finish();
}

// Runs from editorHidden() and from its own retry. The retry carries a copy of the title, since
// the label's text may have changed by then, and looks the track up again; if the track is gone
// the title is dropped and no message is sent.
void KvTracksTreeViewComponentTrack::storeTitle(const juce::String& title)
{
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        if (!lock.tryLock(KV::ProjectHandling::AccessType::Write))
        {
            // Busy for a moment: the typed title is stored a moment later.
            m_title_retry.retryLater(KV_SOURCE_LOCATION, KV::ErrorHandling::KvTryCatchWrappedCallable(
                                                             [this, title] { storeTitle(title); }));
            return;
        }
        auto* track = KvTracksTreeRowActions::findTrack(lock.getAccess().getProjectData(), m_track_id);
        if (track == nullptr)
            return;
        track->setTrackTitle(title);
    }
    // Sent after the lock's scope has ended, so that a receiver reading the titles does not meet
    // this write lock.
    KvTracksTreeRowActions::postMessage(KvMessageId::TrackTitlesChanged);
}
} // namespace KV::UI
