/*
 * Shows the current record side as a waveform with grid, issues, track markers and playhead, and
 * turns mouse and zoom input into a new view or play position. The view is a start sample, a
 * visible sample count and the pixels per sample that follow from them, so a change of it is
 * followed by new markers, a new playhead position and a repaint. The thumbnails painted are kept
 * apart from those awaited, so the former side can stay on screen. Leaving DiscLayout may mark the
 * section busy; entering it requests thumbnails, and setBusy(false) then shows the side anew.
 */
#include "UserInterface/Sections/Waveform/KvWaveformSection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Components/AudioController/KvIAudioController.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/ProjectHandling/ProjectStateFlags.h"
#include "Infrastructure/Common/KvCommandIdentifier.h"
#include "Infrastructure/Common/KvStringConverter.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Infrastructure/StateMachine/KvEventSwitchCurrentSide.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessagePosting.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvIStyle.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "UserInterface/Sections/Analysis/KvAnalysisParameterFollower.h"
#include "UserInterface/Sections/Waveform/KvWaveformView.h"
#include "UserInterface/Sections/Waveform/KvWholePixelRectsContext.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
using KV::Waveform::KvAudioThumbnailType;
using StateMachineClient::EventId;
using StateMachineClient::StateId;
using View = KvWaveformView;

namespace
{
constexpr float waveform_vertical_zoom = 0.65f;
// The zoom level runs from 0, the closest view, to 1, the whole side, so zooming in subtracts this
// step.
constexpr double waveform_zoom_step = 0.03;
// A wheel movement of 0.5 changes the zoom level by 0.025.
constexpr double waveform_wheel_zoom_factor = 0.05;
constexpr double waveform_scroll_pixels = 300.0;
// In pixels per sample. Above this value, where fewer than 100 samples share a pixel, the detailed
// thumbnail is preferred.
constexpr double waveform_detailed_scale = 0.01;
constexpr int waveform_marker_hit_height = 20;

// The enumerator's value is the slot in m_thumbnails, m_thumbnail_steps and m_awaited, so a new
// type needs room in all three.
std::size_t thumbnailIndex(KvAudioThumbnailType type)
{
    return static_cast<std::size_t>(type);
}

// Events after which the shown waveform is made anew (the groove run makes
// the preview and the issues anew).
bool isViewReworkingEvent(EventId event)
{
    return event == EventId::GenerateGroove || event == EventId::ClearGroove;
}

// Events whose action changes the digital master of a side (or which sides
// there are): every side's master overviews are made anew.
bool isMasterChangingEvent(EventId event)
{
    switch (event)
    {
    case EventId::AddTracks:
    case EventId::RemoveSides:
    case EventId::RemoveTracks:
    case EventId::MoveTracks:
    case EventId::LoadProject:
        return true;
    default:
        return false;
    }
}
} // namespace

KvWaveformSection::KvWaveformSection()
{
    // All three interfaces have to be registered before a section is built, because they are used
    // from here on without a null test.
    InterfaceManager registry;
    m_audio_controller = registry.getInterface<KvIAudioController>();
    m_project_state = registry.getInterface<KV::ProjectHandling::KvIProjectState>();
    m_command_handler = registry.getInterface<KvICommandHandler>();

    using KV::Messaging::KvMessageHandler;
    KvMessageHandler::registerMessageCallback(this, &KvWaveformSection::onTrackTitlesChanged);
    KvMessageHandler::registerMessageCallback(this, &KvWaveformSection::onAudioPlaybackPositionChanged);
    KvMessageHandler::registerMessageCallback(this, &KvWaveformSection::onEffectSettingsChanged);

    // Promises JUCE that paint covers the whole component, which it does by filling it first.
    setOpaque(true);
    m_playhead.setAlwaysOnTop(true);
    // Presses and drags on the playhead thus reach the section's own mouse handlers, which convert
    // positions to section coordinates before testing them.
    m_playhead.addMouseListener(this, false);
    addAndMakeVisible(m_playhead);

    const struct
    {
        KvDrawableButton& button;
        int drawable;
        KvCommandIdentifier command;
        bool repeats;
    } buttons[] = {{m_zoom_in_button, 43, KvCommandIdentifier::WaveformZoomIn, true},
                   {m_zoom_out_button, 44, KvCommandIdentifier::WaveformZoomOut, true},
                   {m_zoom_full_button, 42, KvCommandIdentifier::WaveformZoomFull, false}};
    for (const auto& entry : buttons)
    {
        entry.button.setAlwaysOnTop(true);
        addAndMakeVisible(entry.button);
        entry.button.setDrawables(styleDrawable(entry.drawable), 3);
        // Held down, the button fires again after 300 milliseconds and then every 100, without
        // speeding up. Zoom full does not repeat, since a second run would change nothing.
        if (entry.repeats)
            entry.button.setRepeatSpeed(300, 100, -1);
        m_command_handler->setCommandToTrigger(&entry.button, entry.command);
    }
    // Over everything, the zoom buttons included: nothing under it takes a click.
    m_spinner.setAlwaysOnTop(true);
    m_spinner.setInterceptsMouseClicks(true, false);
    addChildComponent(m_spinner);
    // Starts out with no side: the buttons and playhead stay hidden until setBusy(false) finds
    // track data in the project.
    showSide(false);

    setWantsKeyboardFocus(true);
    resetWaveforms();
    registerForNotifications();
}

KvWaveformSection::~KvWaveformSection()
{
    stopListening();
    unregisterFromNotifications();
    m_playhead.removeMouseListener(this);
    removeMarkers();
}

// ---------------------------------------------------------------------------------------------------------------
// Layout and view

void KvWaveformSection::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int top = std::min(h, 15);
    // A section of 1000 by 200 gives an area at 7, 18 of 986 by 179. The lower bounds of zero keep
    // a tiny section from producing a negative size.
    m_waveform_area = {7, top + 3, std::max(0, w - 14), std::max(0, h - top - 6)};

    m_spinner.setBounds(getLocalBounds());

    const int button = static_cast<int>(styleDimension(11));
    m_zoom_full_button.setSize(button, button);
    // Placed from right to left, full, out, in, each against the one before it, so the order of
    // these calls matters.
    KvLayout::relative(this, m_zoom_full_button, KvLayout::AlignRightEdge | KvLayout::CenterVertically, 17.0f, 8.0f);
    KvLayout::relative(m_zoom_full_button, m_zoom_out_button,
                       KvLayout::AttachLeft | KvLayout::EqualSize | KvLayout::AlignTopEdge, 0.0f, 0.0f);
    KvLayout::relative(m_zoom_out_button, m_zoom_in_button,
                       KvLayout::AttachLeft | KvLayout::EqualSize | KvLayout::AlignTopEdge, 0.0f, 0.0f);

    // A resize keeps the samples in view and changes the scale. It has to be worked out before the
    // playhead and markers, which are placed by it.
    m_pixels_per_sample = static_cast<double>(m_waveform_area.getWidth()) / m_visible_samples;
    updatePlayhead();
    updateMarkers();
}

void KvWaveformSection::setView(int visible, int start)
{
    // Start and count are taken as given, so callers bring them into range first. The scale is
    // renewed here because it depends on the count; moving the playhead and markers and repainting
    // is left to the caller.
    m_visible_samples = visible;
    m_view_start = start;
    m_pixels_per_sample = static_cast<double>(m_waveform_area.getWidth()) / m_visible_samples;
}

void KvWaveformSection::zoom(bool zoomIn, bool full)
{
    // The side as it stood is shown without input until the new one is.
    if (showsSideAsItStood())
        return;
    // From level 0.5, zooming in gives 0.47 and zooming out 0.53. With full set, zoomIn has no
    // effect.
    const double level = full ? 1.0 : m_zoom_level + (zoomIn ? -waveform_zoom_step : waveform_zoom_step);
    m_zoom_level = std::clamp(level, 0.0, 1.0);
    const int visible = View::visibleSamples(m_total_samples, m_zoom_level);
    // Keeps the middle of the view in place: a start of 1000 with 400 visible becomes 1100 with
    // 200 visible, and sample 1200 is the middle both times. The clamp may shift this near the
    // ends of the side.
    const double centred = m_view_start + (m_visible_samples - visible) * 0.5;
    setView(visible, View::clampStart(View::truncateToInt(centred), m_total_samples, visible));
    updateMarkers();
    updatePlayhead();
    repaint();
}

void KvWaveformSection::validateZoom()
{
    // The count in view no longer fits the zoom level once m_total_samples has taken the length of
    // another side; the whole side is shown then. If it still fits, zoom and position survive new
    // thumbnails for the same side.
    if (m_visible_samples == View::visibleSamples(m_total_samples, m_zoom_level))
        return;
    m_zoom_level = 1.0;
    setView(View::visibleSamples(m_total_samples, 1.0), 0);
    updateMarkers();
    updatePlayhead();
    repaint();
}

void KvWaveformSection::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A child passes its wheel events on to its parent, and the section also
    // hears them as the child's mouse listener: take them once.
    if (!isEnabled() || event.eventComponent != this)
        return;
    // The larger axis decides: vertical movement zooms, horizontal movement scrolls, and a tie
    // scrolls.
    if (std::abs(wheel.deltaY) > std::abs(wheel.deltaX))
    {
        const int width = m_waveform_area.getWidth();
        // No area to zoom around (and no width to divide by).
        if (width < 1)
            return;
        m_zoom_level = std::clamp(m_zoom_level - waveform_wheel_zoom_factor * wheel.deltaY, 0.0, 1.0);
        // Measured from the area's left edge, so the sample under the mouse stays there.
        const long long anchor =
            View::truncateToInt(event.getEventRelativeTo(this).position.x) - m_waveform_area.getX();
        const int visible = View::visibleSamples(m_total_samples, m_zoom_level);
        // With start 10000, a width of 1000 and the mouse 250 pixels in, going from 4000 to 2000
        // visible samples gives a start of 10500; sample 11000 is at pixel 250 before and after.
        // The product is a long long, as pixels times samples can exceed an int.
        const long long start = m_view_start + anchor * (m_visible_samples - visible) / width;
        setView(visible, View::clampStart(start, m_total_samples, visible));
    }
    else
    {
        // Converts pixels to samples: a deltaX of 0.1 is 30 pixels, or 3000 samples at 0.01 pixels
        // per sample. The scale stays the same, so setting the start is enough.
        const double start = m_view_start - wheel.deltaX * waveform_scroll_pixels / m_pixels_per_sample;
        m_view_start = View::clampStart(View::truncateToInt(start), m_total_samples, m_visible_samples);
    }
    updateMarkers();
    updatePlayhead();
    repaint();
}

void KvWaveformSection::setPreviewMode(bool previewMode)
{
    // Takes effect in the next paint, which picks the preview or master pair. takeThumbnails
    // fetches both pairs, so the switch itself requests no new ones.
    m_preview_mode = previewMode;
    repaint();
}

void KvWaveformSection::focusOfChildComponentChanged(FocusChangeType)
{
    // paint draws the panel differently when the section or one of its children has the keyboard
    // focus.
    repaint();
}

// ---------------------------------------------------------------------------------------------------------------
// Playhead, markers, issues

void KvWaveformSection::updatePlayhead()
{
    // While the former side is still shown, the last known position is kept, because the
    // controller's position may already belong to another side.
    if (!showsSideAsItStood())
        m_playhead_sample = m_audio_controller->getPlayheadPosition();
    if (m_visible_samples > 1 && m_side_shown)
    {
        // During a drag the dragger places the playhead. Setting its bounds here too would pull it
        // away from the mouse.
        if (m_drag_target == &m_playhead)
            return;
        const long long a = static_cast<long long>(m_playhead_sample) - m_view_start;
        if (a >= 0 && a <= m_visible_samples)
        {
            // An offset of 500 samples at 0.1 pixels per sample and an area starting at 7 gives a
            // centre of 57; a playhead 22 wide then starts at 46.
            const int centre = View::roundToInt(static_cast<double>(a) * m_pixels_per_sample + m_waveform_area.getX());
            const int width = static_cast<int>(styleDimension(22));
            m_playhead.setSize(width, getHeight());
            KvLayout::relative(this, m_playhead, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge,
                               static_cast<float>(View::truncateToInt(centre - width * 0.5)), 0.0f);
            m_playhead.setVisible(true);
            return;
        }
    }
    m_playhead.setVisible(false);
}

void KvWaveformSection::removeMarkers()
{
    while (!m_track_markers.isEmpty())
    {
        m_track_markers.getLast()->removeMouseListener(this);
        m_track_markers.removeLast();
    }
}

void KvWaveformSection::updateMarkers()
{
    // Markers are made anew instead of moved, so a marker pointer taken before this call no longer
    // stands for a shown one.
    removeMarkers();
    // Without a side shown there are no markers; an empty view has no place for one.
    if (!m_side_shown || m_visible_samples < 1)
        return;
    // Busy, the markers stay those of the side shown.
    if (!showsSideAsItStood())
    {
        m_tracks.clear();
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        // If the lock is not granted, the markers removed above stay away until the next update.
        if (!lock.tryLock(AccessType::Read))
            return;
        long long track_start = 0;
        for (const auto& track : lock.getAccess().getCurrentSideConst().getTracksRefConst())
        {
            m_tracks.push_back({track.getTrackTitle(), static_cast<int>(track_start)});
            // Each track starts where the ones before it end. A negative count is taken as zero,
            // so that starts cannot run backwards: counts of 1000, -1 and 500 give 0, 1000 and
            // 1000.
            track_start += std::max(0, track.getSampleCount());
        }
    }
    const float flag = styleDimension(20);
    const juce::Font& font = styleFont(18);
    for (const auto& track : m_tracks)
    {
        const long long a = static_cast<long long>(track.start_sample) - m_view_start;
        if (a >= 0 && a <= m_visible_samples)
        {
            const int x = View::roundToInt(static_cast<double>(a) * m_pixels_per_sample + m_waveform_area.getX());
            // Has to match KvTrackMarker::paint, which begins the title two pixels after the flag.
            const int width = View::truncateToInt(font.getStringWidthFloat(track.title) + flag + 2.0f);
            auto* marker = new KvTrackMarker(track.title, track.start_sample);
            // Shifted left by half a flag, because the marker draws its dashed line below the
            // flag's centre and that line has to stand on the start sample.
            marker->setBounds(View::truncateToInt(x - flag * 0.5), 0, width, getHeight());
            marker->addMouseListener(this, false);
            addAndMakeVisible(marker);
            m_track_markers.add(marker);
        }
    }
}

void KvWaveformSection::updateIssues()
{
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    // Without the lock the issues read last remain in m_issues and go on being painted.
    if (!lock.tryLock(AccessType::Read))
        return;
    const KV::Data::KvProjectDataChangePropagationInhibitor inhibitor(
        KV::Data::InhibitionType::CurrentThread, KV::Data::KvProjectDataChangePropagationInhibitor::StartAtOnce);
    const auto access = lock.getAccess();
    const auto& analysis = access.getProjectSettingsConst().m_analysis_settings;
    m_issues = access.getCurrentSideConst().getIssueContainerRefConst().getIssues(
        m_project_state->getAnalysisParameter(), analysis.m_issue_sorting.get(), analysis.m_issue_level_filter.get());
}

// ---------------------------------------------------------------------------------------------------------------
// Busy state and thumbnails

void KvWaveformSection::setBusy(bool busy)
{
    // Taken before m_busy is overwritten. The message goes out on a real change only, while the
    // rest runs on every call, so setBusy(false) also refreshes a section that was not busy, as
    // after a switch to a side that was ready.
    const bool changed = busy != m_busy;
    m_busy = busy;
    m_spinner.setVisible(busy);
    if (busy)
    {
        // Drawn as it stands, under the busy sign, until the side is shown anew.
        setEnabled(false);
    }
    else
    {
        m_outside_layout = false;
        m_awaiting_side = false;
        // Decides whether there is a side to show at all. Without track data the section is left
        // disabled, with its buttons, playhead and markers hidden, and nothing is fetched.
        const bool has_tracks = m_project_state->hasFlags(KV::ProjectHandling::ProjectStateFlags::HasTrackData);
        showSide(has_tracks);
        setEnabled(has_tracks);
        if (has_tracks)
        {
            takeThumbnails();
            // Comes before the playhead and markers, which are placed by the view it may reset.
            validateZoom();
            updateIssues();
            updatePlayhead();
            updateMarkers();
        }
    }
    repaint();
    // Delivered at once: the status bar must not say "Ready" while the sign shows.
    if (changed)
    {
        MessageWaveformBusyChanged message(busy);
        KV::Messaging::KvMessageHandler::postMessageSync(&message);
    }
}

void KvWaveformSection::showSide(bool shown)
{
    // Without a side: neither zoom buttons, playhead nor markers.
    m_side_shown = shown;
    for (auto* button : {&m_zoom_in_button, &m_zoom_out_button, &m_zoom_full_button})
        button->setVisible(shown);
    // Showing a side does not bring these back here: whether and where they appear depends on the
    // view, so updatePlayhead and updateMarkers do that.
    if (!shown)
    {
        m_playhead.setVisible(false);
        removeMarkers();
    }
}

void KvWaveformSection::resetWaveforms()
{
    // m_thumbnails holds shared pointers of its own, so a thumbnail dropped here can still be
    // painted from there.
    m_audio_thumbnail.clearAllThumbnails();
    // Busy, the thumbnails painted stay until the new ones are made.
    if (!m_busy)
        takeThumbnails();
}

void KvWaveformSection::resetWaveforms(KvAudioThumbnailType overview, KvAudioThumbnailType detailed)
{
    // Unlike the full reset, this leaves m_thumbnails alone and fetches nothing. The callers
    // follow it with a generate call for the same pair.
    m_audio_thumbnail.clearThumbnail(overview);
    m_audio_thumbnail.clearThumbnail(detailed);
}

void KvWaveformSection::takeThumbnails()
{
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    // Returning here leaves the former thumbnails and their steps together, which paint relies on:
    // it shifts a thumbnail by half of its own step.
    if (!lock.tryLock(AccessType::Read))
        return;
    const auto access = lock.getAccess();
    for (const auto type : {KvAudioThumbnailType::Master, KvAudioThumbnailType::DetailedMaster,
                            KvAudioThumbnailType::Preview, KvAudioThumbnailType::DetailedPreview})
    {
        m_thumbnails[thumbnailIndex(type)] = m_audio_thumbnail.getThumbnail(access, type);
        m_thumbnail_steps[thumbnailIndex(type)] = m_audio_thumbnail.getSamplesPerThumbnailSample(type);
    }
}

// Tells whether the side named by a switch event can be drawn without waiting, which needs its
// data in memory and its thumbnails made. Another kind of event or a lock not granted counts as
// not ready, which makes StateExit show the busy sign.
bool KvWaveformSection::isSideReadyToShow(const StateMachineClient::EventPtr& event)
{
    const auto selection = std::dynamic_pointer_cast<KV::StateMachine::KvEventSwitchCurrentSide>(event);
    if (selection == nullptr)
        return false;
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Read))
        return false;
    const auto& project = lock.getAccess().getProjectDataConst();
    // The requested index is brought into range: with three sides, 5 becomes 2 and -1 becomes 0.
    const int index = std::clamp(selection->getSideIndex(), 0, project.getNumSides() - 1);
    const auto& side = project.getSideRefConst(index);
    return side.isDataInMemory() && m_audio_thumbnail.areThumbnailsMade(side);
}

std::shared_ptr<juce::AudioThumbnail> KvWaveformSection::getThumbnail(KvAudioThumbnailType type) const
{
    return m_thumbnails[thumbnailIndex(type)];
}

KV::Waveform::KvAudioThumbnailJobFinishFunctor KvWaveformSection::makeFinishFunctor()
{
    // Becomes null when the section is deleted, so a job that finishes later finds nothing to
    // call.
    juce::Component::SafePointer<KvWaveformSection> section(this);
    return [section]
    {
        if (auto* self = section.getComponent())
            self->thumbnailsGenerated();
    };
}

// True means that thumbnails are still being made and a finish call will follow. False covers a
// lock not granted, a side without audio and thumbnails that are already made, so the caller
// cannot count on a later call.
bool KvWaveformSection::generateMasterThumbnails()
{
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Read))
        return false;
    const auto access = lock.getAccess();
    // Besides starting the jobs, this sets the length against which zooming, scrolling and seeking
    // are clamped. It has to run for a new side before validateZoom compares the view with it.
    m_total_samples = std::max(0, access.getCurrentSideConst().getMetadataRefConst().m_audio_sample_count.get());
    return startThumbnails(access, m_total_samples > 0, KvAudioThumbnailType::Master,
                           KvAudioThumbnailType::DetailedMaster);
}

bool KvWaveformSection::generatePreviewThumbnails()
{
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Read))
        return false;
    // m_total_samples is left alone, since the preview is drawn on the same time axis as the
    // master.
    const auto access = lock.getAccess();
    return startThumbnails(access, access.getCurrentSideConst().getPreviewSampleCount() > 0,
                           KvAudioThumbnailType::Preview, KvAudioThumbnailType::DetailedPreview);
}

bool KvWaveformSection::startThumbnails(const KV::ProjectHandling::KvProjectDataAccess& access, bool hasAudio,
                                        KvAudioThumbnailType overview, KvAudioThumbnailType detailed)
{
    // Nothing is started here, so the two slots are emptied; otherwise the section could wait for
    // a job that does not exist. The painted thumbnails are cleared as well, so that no earlier
    // waveform remains on a side without audio.
    if (!hasAudio)
    {
        for (const auto type : {overview, detailed})
        {
            m_awaited[thumbnailIndex(type)].reset();
            if (const auto& thumbnail = m_thumbnails[thumbnailIndex(type)])
                thumbnail->clear();
        }
        return false;
    }
    // Those the side keeps made call back at once; the others are made first.
    for (const auto type : {overview, detailed})
    {
        // Stored before generateAsync, whose finish call may come at once and looks at m_awaited
        // through thumbnailsGenerated.
        m_awaited[thumbnailIndex(type)] = m_audio_thumbnail.getThumbnail(access, type);
        m_audio_thumbnail.generateAsync(access, type, makeFinishFunctor());
    }
    return isAwaitingThumbnails();
}

bool KvWaveformSection::isAwaitingThumbnails()
{
    // Asks for the present state of the awaited thumbnails instead of counting finish calls, so an
    // extra or late call does no harm. Slots reset by startThumbnails are passed along too, so
    // isBeingMade has to accept an empty one.
    return std::any_of(m_awaited.begin(), m_awaited.end(),
                       [this](const auto& thumbnail) { return m_audio_thumbnail.isBeingMade(thumbnail); });
}

// Runs for each finish call. When the overview is done while the detailed thumbnail is still being
// made, this repaints only; the call for the last one ends the busy state.
void KvWaveformSection::thumbnailsGenerated()
{
    // The side is shown anew once every thumbnail asked for is made, not half
    // made; while the state machine works the wait goes on.
    if (m_busy && !m_outside_layout && !isAwaitingThumbnails())
        setBusy(false);
    else
        repaint();
}

// ---------------------------------------------------------------------------------------------------------------
// Messages, notifications, states

void KvWaveformSection::onTrackTitlesChanged(const MessageTrackTitlesChanged&)
{
    // A marker holds its own copy of the title and is sized to fit it, so a new title needs a new
    // marker.
    updateMarkers();
    repaint();
}

void KvWaveformSection::onAudioPlaybackPositionChanged(const MessageAudioPlaybackPositionChanged&)
{
    // Busy, the view stays; it follows the position when the side is shown anew.
    if (showsSideAsItStood())
        return;
    // The view stands still while the position is inside it and jumps once it leaves: with 1000
    // samples visible, position 5000 gives a start of 4500, which centres it unless the clamp
    // shifts it.
    const long long position = m_audio_controller->getPlayheadPosition();
    const long long a = position - m_view_start;
    if (a < 0 || a > m_visible_samples)
        m_view_start = View::clampStart(position - m_visible_samples / 2, m_total_samples, m_visible_samples);
    updatePlayhead();
    updateMarkers();
    repaint();
}

void KvWaveformSection::onEffectSettingsChanged(const MessageEffectSettingsChanged&)
{
    // Whichever side's effects changed, its master overviews must not be shown again.
    setBusy(true);
    resetWaveforms(KvAudioThumbnailType::Master, KvAudioThumbnailType::DetailedMaster);
    // No job reports back when none started: the section must not stay busy.
    if (!generateMasterThumbnails())
        setBusy(false);
}

void KvWaveformSection::projectDataItemChanged(KV::Data::KvNotificationData::Ptr data)
{
    // The refresh is passed to the message thread because repaint belongs there, whichever thread
    // reports the change.
    if (KvAnalysisParameterFollower::isParameterChange(*data))
        KvAnalysisParameterFollower::refreshOnMessageThread(this, &KvWaveformSection::onAnalysisParameterChanged);
}

void KvWaveformSection::onAnalysisParameterChanged()
{
    updateIssues();
    repaint();
}

KV::Data::KvNotificationProfile::EntryList KvWaveformSection::getNotificationRegistrations()
{
    return KvAnalysisParameterFollower::registrations();
}

void KvWaveformSection::StateExit(StateId state, StateMachineClient::EventPtr event)
{
    const EventId event_id = StateMachineClient::getEventIdOf(event);
    switch (state)
    {
    case StateId::DiscLayout:
        // The side stays drawn, without input; marked busy when it is to be made anew.
        m_outside_layout = true;
        setEnabled(false);
        // Kept while set: a cancelled track operation leaves it for the next entry.
        m_master_needs_update = m_master_needs_update || isMasterChangingEvent(event_id);
        // Other events leave the side drawn but disabled; the next entry into DiscLayout calls
        // setBusy, which enables it again if nothing is being made.
        if (m_master_needs_update || m_preview_needs_update || isViewReworkingEvent(event_id))
            setBusy(true);
        else if (event_id == EventId::SwitchCurrentSide)
        {
            // A side in memory that keeps its overviews is shown at once when
            // it is current; any other takes time (a load, overviews to make).
            m_awaiting_side = true;
            // The side judged is the one the event names, not the current one, which may still be
            // the side before the switch.
            if (!isSideReadyToShow(event))
                setBusy(true);
        }
        break;
    case StateId::GrooveProcessing:
        // The two flags are acted on at the next DiscLayout entry, which drops and requests both
        // pairs. The issues go at once, so that old marks are not painted until updateIssues reads
        // them again.
        m_master_needs_update = true;
        m_preview_needs_update = true;
        m_issues.clear();
        break;
    case StateId::ProjectProcessing:
    case StateId::TracksProcessing:
        break;
    default:
        KV_ASSERT(!"Unknown StateEvent id in switch case");
        break;
    }
}

void KvWaveformSection::StateEntry(StateId state, StateMachineClient::EventPtr event)
{
    const EventId event_id = StateMachineClient::getEventIdOf(event);
    switch (state)
    {
    case StateId::DiscLayout:
    {
        // After a cancelled track operation the data may be half changed: the
        // master overviews wait for the next entry.
        const bool master_waits = event_id == EventId::TracksProcessingDidCancel && m_master_needs_update;
        // When the master waits, its flag stays set and the next entry picks it up. Otherwise
        // generateMasterThumbnails runs even if nothing has changed, because the current side may
        // be another one and its length has to be read.
        if (!master_waits)
        {
            if (m_master_needs_update)
            {
                // Jobs under way may still be working on the former audio, so they are stopped
                // before their thumbnails are dropped and requested again.
                KV::ThreadPool::stopAllJobsOfGroup(KV::ThreadPool::KvJobGroupId::MasterThumbnailGeneration,
                                                   KV_SOURCE_LOCATION);
                resetWaveforms(KvAudioThumbnailType::Master, KvAudioThumbnailType::DetailedMaster);
            }
            m_master_needs_update = false;
            generateMasterThumbnails();
        }
        if (m_preview_needs_update)
            resetWaveforms(KvAudioThumbnailType::Preview, KvAudioThumbnailType::DetailedPreview);
        m_preview_needs_update = false;
        generatePreviewThumbnails();
        // Cleared after both generate calls. Finish calls that arrive during them find it set and
        // only repaint, so the side is shown anew once, by setBusy below, and not between the two
        // pairs.
        m_outside_layout = false;
        m_awaiting_side = false;
        // The side before stays, marked busy, until the new thumbnails are made.
        setBusy(isAwaitingThumbnails());
        break;
    }
    case StateId::TracksProcessing:
        // If the master is not affected, this ends a busy state and shows the side while the
        // tracks are still being processed.
        setBusy(m_master_needs_update);
        break;
    case StateId::ProjectProcessing:
    case StateId::GrooveProcessing:
        break;
    default:
        KV_ASSERT(!"Unknown StateEvent id in switch case");
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Mouse

void KvWaveformSection::seekToMousePosition(int x)
{
    // A playhead 22 wide gives a half of 11, so x 107 becomes 100 pixels, or 1000 samples after
    // the view start at 0.1 pixels per sample.
    const int half = m_playhead.getWidth() / 2;
    const double offset = static_cast<double>(x - half + 4) / m_pixels_per_sample;
    // Added as long long, so that the sum cannot overflow before it is clamped to the length of
    // the side.
    const long long sample = static_cast<long long>(m_view_start) + View::truncateToInt(offset);
    m_audio_controller->setPlayheadPosition(static_cast<int>(std::clamp(sample, 0LL, static_cast<long long>(m_total_samples))));
}

void KvWaveformSection::mouseDown(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    const auto position = event.getEventRelativeTo(this).getPosition();
    // Kept in screen coordinates, because the playhead moves during a drag and positions relative
    // to it would move along.
    m_drag_start_x = event.getScreenX();
    // Tested first, since the playhead lies over the waveform area and a press on it would match
    // both.
    if (m_playhead.isVisible() && m_playhead.getBounds().contains(position))
    {
        const int keep = View::truncateToInt((styleDimension(22) + styleDimension(21)) * 0.5);
        // The amounts are top, left, bottom, right. The huge ones keep the full height inside, so
        // the playhead moves sideways only; with sizes of 22 and 18, keep is 20 and the playhead
        // may overhang either side by 2.
        m_constrainer.setMinimumOnscreenAmounts(1000000, keep, 1000000, keep);
        m_dragger.startDraggingComponent(&m_playhead, event);
        m_playhead.setDragging(true);
        m_drag_target = &m_playhead;
    }
    else if (m_waveform_area.contains(position))
    {
        m_drag_target = this;
        // mouseDrag works from this start and the whole distance moved, so rounding does not add
        // up over many small steps.
        m_drag_start_view_start = m_view_start;
    }
    else
    {
        m_drag_target = nullptr;
    }
}

void KvWaveformSection::mouseDrag(const juce::MouseEvent& event)
{
    if (!isEnabled() || m_drag_target == nullptr)
        return;
    const int dx = event.getScreenX() - m_drag_start_x;
    if (dx == 0)
        return;
    if (m_drag_target == &m_playhead)
    {
        m_dragger.dragComponent(&m_playhead, event, &m_constrainer);
        return;
    }
    // The content follows the mouse: 50 pixels to the right at 0.01 pixels per sample moves the
    // view start 5000 samples back.
    const double start = m_drag_start_view_start - dx / m_pixels_per_sample;
    m_view_start = View::clampStart(View::roundToInt(start), m_total_samples, m_visible_samples);
    updatePlayhead();
    updateMarkers();
    repaint();
}

void KvWaveformSection::mouseUp(const juce::MouseEvent& event)
{
    if (!isEnabled() || m_drag_target == nullptr)
        return;
    const auto relative = event.getEventRelativeTo(this);
    const int dx = event.getScreenX() - m_drag_start_x;
    // A dragged waveform takes its last step and does not seek. A playhead pressed without
    // movement only loses its dragged look. What remains, a moved playhead or a plain click on the
    // waveform, seeks to the mouse.
    if (m_drag_target == this && dx != 0)
    {
        mouseDrag(event);
    }
    else if (m_drag_target == &m_playhead && dx == 0)
    {
        m_playhead.setDragging(false);
    }
    else
    {
        // A playhead released elsewhere, or a click without movement.
        m_drag_target = nullptr;
        seekToMousePosition(relative.getPosition().x);
        m_playhead.setDragging(false);
    }
    // Has to be cleared before updatePlayhead, which leaves the playhead alone as long as it is
    // the drag target.
    m_drag_target = nullptr;
    updatePlayhead();
}

void KvWaveformSection::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    m_drag_target = nullptr;
    // A double click on a marker's upper strip goes to the exact start of the track. The marker is
    // as tall as the section, so one further down falls through to the sample under the mouse.
    if (auto* marker = dynamic_cast<KvTrackMarker*>(event.eventComponent))
    {
        const auto local = event.getEventRelativeTo(marker).getPosition();
        if (local.x >= 0 && local.x < marker->getWidth() && local.y >= 0
            && local.y < std::min(marker->getHeight(), waveform_marker_hit_height))
        {
            m_audio_controller->setPlayheadPosition(marker->getStartSample());
            return;
        }
    }
    seekToMousePosition(event.getEventRelativeTo(this).getPosition().x);
}

// ---------------------------------------------------------------------------------------------------------------
// Painting

void KvWaveformSection::paint(juce::Graphics& g)
{
    const auto& area = m_waveform_area;
    g.fillAll(styleColour(4));

    const juce::Rectangle<float> panel(static_cast<float>(area.getX() - 3), static_cast<float>(area.getY() - 3),
                                       static_cast<float>(std::max(0, area.getWidth() + 6)),
                                       static_cast<float>(std::max(0, area.getHeight() + 6)));
    m_style->drawTextBoxBackground(g, panel, hasKeyboardFocus(true) ? 1 : 0, 1);

    const double y = area.getY();
    const double h = area.getHeight();
    const auto left = static_cast<float>(area.getX());
    const auto right = static_cast<float>(area.getRight());
    g.setColour(styleColour(28));
    g.drawHorizontalLine(View::roundToInt(y + h * 0.5), left, right);
    g.setColour(styleColour(29));
    g.drawHorizontalLine(static_cast<int>(std::floor(y + h * 0.25)), left, right);
    g.drawHorizontalLine(View::roundToInt(y + h * 0.75), left, right);

    if (!m_side_shown)
    {
        // An idle pattern of 14 lines that cut the width into 15 parts: a width of 900 gives one
        // every 60 pixels. Multiplying before dividing spreads the remainder over the width.
        for (int i = 1; i <= 14; ++i)
            g.drawVerticalLine(area.getX() + (area.getWidth() * i) / 15, static_cast<float>(area.getY()),
                               static_cast<float>(area.getBottom()));
        return;
    }

    // Grid and issues come first, so that the waveform is drawn over them.
    paintGrid(g);
    paintIssues(g);

    // Busy, the thumbnails of the side shown are drawn, not those being made.
    if (!showsSideAsItStood())
        takeThumbnails();
    const bool preview = m_preview_mode;
    const auto overview_index = thumbnailIndex(preview ? KvAudioThumbnailType::Preview : KvAudioThumbnailType::Master);
    const auto detailed_index =
        thumbnailIndex(preview ? KvAudioThumbnailType::DetailedPreview : KvAudioThumbnailType::DetailedMaster);
    const auto& detailed = m_thumbnails[detailed_index];
    // Zoomed in, the overview stands in while the detailed one is generated.
    const bool use_detailed = m_pixels_per_sample > waveform_detailed_scale && detailed && detailed->isFullyLoaded();
    const auto chosen_index = use_detailed ? detailed_index : overview_index;
    const auto& chosen = m_thumbnails[chosen_index];
    const double rate = KV::Audio::KvSampleRateHandler::getSampleRate();
    if (chosen && rate > 0.0 && m_visible_samples > 0 && !area.isEmpty())
    {
        // The framework shows at a pixel the thumbnail sample nearest to the
        // pixel's time, which draws each one half a thumbnail sample early
        // (half a millisecond of the overview: many pixels when zoomed in).
        const double half_step = 0.5 * m_thumbnail_steps[chosen_index];
        // With 88 samples per thumbnail sample and a view from 10000, drawing starts at 9956. The
        // end is taken from this start and shifts with it, so the scale is unchanged.
        const double start = static_cast<double>(m_view_start) - half_step;
        g.setColour(styleColour(preview ? 2 : 27));
        // Declared before the Graphics object that draws through it, because juce::Graphics keeps
        // a reference to its context and must not outlive it.
        KvWholePixelRectsContext whole_pixels(g.getInternalContext());
        juce::Graphics columns(whole_pixels);
        chosen->drawChannels(columns, area, start / rate, (start + m_visible_samples) / rate, waveform_vertical_zoom);
    }

    const auto in = m_zoom_in_button.getBounds();
    // A half transparent strip behind the three zoom buttons. They are child components, so JUCE
    // paints them on top of it.
    g.setColour(juce::Colour(0x77000000));
    g.fillRect(in.getX() + 3, in.getY() + 3, std::max(0, m_zoom_full_button.getRight() - in.getX() - 6),
               std::max(0, in.getHeight() - 6));
}

void KvWaveformSection::paintGrid(juce::Graphics& g)
{
    const double rate = KV::Audio::KvSampleRateHandler::getSampleRate();
    // Written as a negated comparison so that a rate that is not a number is turned away too.
    if (!(rate > 0.0) || m_visible_samples < 1)
        return;
    const auto& area = m_waveform_area;
    const auto step = View::gridStep(m_visible_samples / rate);
    const auto ticks = View::ticks(m_view_start, m_visible_samples, rate, m_pixels_per_sample, area.getX());

    juce::Graphics::ScopedSaveState saved(g);
    // Labels close to the right edge are cut off at the area. The saved state restores the clip on
    // return, so later painting is not limited by it.
    g.reduceClipRegion(area);
    const juce::Font& font = styleFont(17);
    g.setFont(font);
    // Lines a second or more apart need no milliseconds. The label width is measured on a text of
    // the matching form, and samplesToTimeString gets the same choice.
    const bool whole_seconds = step.step_seconds >= 1.0;
    const int label_width = font.getStringWidth(whole_seconds ? "00:00" : "00:00.000");
    const int label_height = View::roundToInt(font.getHeight());
    const auto top = static_cast<float>(area.getY());
    const auto bottom = static_cast<float>(area.getBottom());

    g.setColour(styleColour(29));
    for (const int x : ticks.minor_x)
        g.drawVerticalLine(x, top, bottom);
    g.setColour(styleColour(28));
    for (const int x : ticks.major_x)
        g.drawVerticalLine(x, top, bottom);
    for (std::size_t i = 0; i < ticks.major_x.size(); ++i)
    {
        const int x = ticks.major_x[i];
        g.setColour(styleColour(24));
        // Draws the top of the line once more in the label's colour, as a tick as tall as the
        // text.
        g.drawVerticalLine(x, top, top + static_cast<float>(label_height));
        g.drawText(KV::Util::KvStringConverter::samplesToTimeString(ticks.major_sample[i], whole_seconds),
                   juce::Rectangle<int>(x + 5, area.getY(), label_width, label_height),
                   juce::Justification::centredLeft, true);
    }
}

void KvWaveformSection::paintIssues(juce::Graphics& g)
{
    if (m_visible_samples < 1)
        return;
    const auto& area = m_waveform_area;
    const float size = styleDimension(19);
    // The lower limit keeps the divisions by the scale below finite.
    const float scale = std::max(0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    for (const auto& issue : m_issues)
    {
        const long long s = std::max(0LL, static_cast<long long>(issue.m_start_sample.get()) - m_view_start);
        const long long e =
            std::min(static_cast<long long>(m_visible_samples), static_cast<long long>(issue.m_stop_sample.get()) - m_view_start);
        // With a view from 1000 and 500 visible, an issue from 900 to 1200 is cut to 0 to 200. One
        // from 1600 to 1700 gives s 600 and e 500, and one that ends before the view gives a
        // negative e; both are skipped.
        if (e < s)
            continue;
        const bool warning = issue.m_level.get() == KV::Data::KvIssueLevel::Warning;
        g.setColour(styleColour(warning ? 39 : 40).withMultipliedAlpha(0.4f));
        const int x0 = area.getX() + View::roundToInt(static_cast<double>(s) * m_pixels_per_sample);
        const int x1 = area.getX() + View::roundToInt(static_cast<double>(e) * m_pixels_per_sample);
        // A short issue seen from far out would shrink to nothing, so it gets at least four
        // pixels.
        const int width = std::max(4, x1 - x0);
        g.fillRect(x0, area.getY(), width, area.getHeight());
        if (const auto& icon = styleDrawable(warning ? 2 : 3))
        {
            // On whole screen pixels, so that the picture is copied, not resampled.
            const auto snap = [scale](float v) { return std::round(v * scale) / scale; };
            // At a scale of 1.5, a position of 10.3 is 15.45 screen pixels, which rounds to 15 and
            // gives 10.
            const float x = snap(static_cast<float>(x0) + (static_cast<float>(width) - size) * 0.5f);
            const float y = snap(static_cast<float>(area.getY()) + (static_cast<float>(area.getHeight()) - size) * 0.5f);
            // The picture is held in screen pixels, so it is scaled back by 1 / scale to cover its
            // size in component units.
            g.drawImageTransformed(issueIcon(warning, *icon, size, scale),
                                   juce::AffineTransform::scale(1.0f / scale).translated(x, y));
        }
    }
}

// Keeps one picture for warnings and one for all other levels, and draws it again when the
// drawable, size or scale differs from last time. The drawable is compared by address, not by
// content. The returned reference is to the cached picture, which a later call for the same level
// may replace.
const juce::Image& KvWaveformSection::issueIcon(bool warning, const juce::Drawable& drawable, float size, float scale)
{
    auto& icon = m_issue_icons[warning ? 0 : 1];
    if (icon.drawable != &drawable || icon.size != size || icon.scale != scale || !icon.image.isValid())
    {
        const float pixels = size * scale;
        // Rounded up so that no edge is cut off: a size of 15 at a scale of 1.25 is 18.75 pixels
        // and gets an image of 19.
        const int side = std::max(1, static_cast<int>(std::ceil(pixels)));
        icon.image = juce::Image(juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
        juce::Graphics picture(icon.image);
        drawable.drawWithin(picture, juce::Rectangle<float>(0.0f, 0.0f, pixels, pixels),
                            juce::RectanglePlacement::fillDestination, 1.0f);
        icon.drawable = &drawable;
        icon.size = size;
        icon.scale = scale;
    }
    return icon.image;
}
} // namespace KV::UI
