#pragma once

#include <JuceHeader.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Components/AudioThumbnail/KvAudioThumbnail.h"
#include "Components/AudioThumbnail/KvAudioThumbnailType.h"
#include "Components/ProjectData/Issues/KvIssue.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvDrawableButton.h"
#include "UserInterface/Controls/KvSpinner.h"
#include "UserInterface/Sections/Waveform/KvPlayhead.h"
#include "UserInterface/Sections/Waveform/KvTrackMarker.h"

class KvIAudioController;

namespace KV::ProjectHandling
{
class KvIProjectState;
class KvProjectDataAccess;
}

namespace KV::UI
{
class KvICommandHandler;

// The strip that shows the current side as a waveform (digital master or
// analog preview) with time grid, issue marks, track markers and playhead.
// The user zooms and scrolls over the side and moves the play position with
// the mouse. Everything runs on the message thread; project data is read
// only under a read try-lock and copied, so painting needs no waiting lock.
class KvWaveformSection : public juce::Component,
                          public KvUIComponent,
                          public KV::StateMachine::KvIStateMachineListener,
                          public KV::Messaging::KvMessageListener<KvWaveformSection>,
                          public KV::Data::KvProjectDataChangeNotificationClient<KvWaveformSection>
{
public:
    using MessageTrackTitlesChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::TrackTitlesChanged, KV::Messaging::KvMessageEmptyPayload>;
    using MessageAudioPlaybackPositionChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::AudioPlaybackPositionChanged,
                                 KV::Messaging::KvMessageEmptyPayload>;
    using MessageEffectSettingsChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::EffectSettingsChanged, KV::Messaging::KvMessageEmptyPayload>;
    // Sent as the busy sign shows or goes: whether it shows now.
    using MessageWaveformBusyChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::WaveformBusyChanged,
                                 KV::Messaging::KvMessagePayloadParameterTemplate<bool>>;

    KvWaveformSection();
    ~KvWaveformSection() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    void resized() override;

    void projectDataItemChanged(KV::Data::KvNotificationData::Ptr data) override;
    KV::Data::KvNotificationProfile::EntryList getNotificationRegistrations() override;
    void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;
    void StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;

    // Busy, the section goes on showing the side as it stands, whole, dimmed
    // under a busy sign, and takes no input; the view, the markers and the
    // playhead wait until it is not busy any more. Not busy, it shows the
    // current side (or the empty grid without track data) and takes input.
    void setBusy(bool busy);
    bool isBusy() const noexcept { return m_busy; }
    void setPreviewMode(bool previewMode);
    void zoom(bool zoomIn, bool full);
    // Every side's thumbnails are stale; those of the current side are taken.
    void resetWaveforms();
    // Every side's thumbnails of these kinds are stale: their data changed.
    void resetWaveforms(KV::Waveform::KvAudioThumbnailType overview, KV::Waveform::KvAudioThumbnailType detailed);
    // Asks for the current side's thumbnails: those it keeps made are taken
    // as they are. Whether any is still to be made (none: all made, the lock
    // busy or the side empty).
    bool generateMasterThumbnails();
    bool generatePreviewThumbnails();
    void updateIssues();
    void updateMarkers();
    void updatePlayhead();

    // The view, for tests and for the owner.
    int getTotalSamples() const noexcept { return m_total_samples; }
    int getVisibleSamples() const noexcept { return m_visible_samples; }
    int getViewStart() const noexcept { return m_view_start; }
    double getZoomLevel() const noexcept { return m_zoom_level; }
    double getPixelsPerSample() const noexcept { return m_pixels_per_sample; }
    juce::Rectangle<int> getWaveformArea() const noexcept { return m_waveform_area; }
    bool isPreviewMode() const noexcept { return m_preview_mode; }
    bool isMasterUpdateNeeded() const noexcept { return m_master_needs_update; }
    bool isPreviewUpdateNeeded() const noexcept { return m_preview_needs_update; }
    // The thumbnail of this kind that the section painted last, for tests.
    std::shared_ptr<juce::AudioThumbnail> getThumbnail(KV::Waveform::KvAudioThumbnailType type) const;
    std::size_t getPendingThumbnailJobs() { return m_audio_thumbnail.getPendingJobCount(); }
    const KvPlayhead& getPlayhead() const noexcept { return m_playhead; }
    const juce::OwnedArray<KvTrackMarker>& getTrackMarkers() const noexcept { return m_track_markers; }
    const KV::Data::KvIssueVector& getIssues() const noexcept { return m_issues; }
    juce::Button& getZoomInButton() noexcept { return m_zoom_in_button; }
    juce::Button& getZoomOutButton() noexcept { return m_zoom_out_button; }
    juce::Button& getZoomFullButton() noexcept { return m_zoom_full_button; }

private:
    struct TrackStart
    {
        juce::String title;
        int start_sample = 0;
    };

    void showSide(bool shown);
    // While busy or while a side switch that needs no work is under way, the
    // section shows the side as it stood: view, markers, playhead, wave.
    bool showsSideAsItStood() const noexcept { return m_busy || m_awaiting_side; }
    // Whether the side the switch selects is in memory with every thumbnail
    // it needs made, so that it shows as soon as it is current.
    bool isSideReadyToShow(const StateMachineClient::EventPtr& event);
    // Whether a thumbnail asked for the current side is still being made.
    bool isAwaitingThumbnails();
    void validateZoom();
    void seekToMousePosition(int x);
    void thumbnailsGenerated();
    // Takes the current side's thumbnails for painting (kept when the project
    // data are busy).
    void takeThumbnails();
    void onTrackTitlesChanged(const MessageTrackTitlesChanged& message);
    void onAudioPlaybackPositionChanged(const MessageAudioPlaybackPositionChanged& message);
    void onEffectSettingsChanged(const MessageEffectSettingsChanged& message);

    void setView(int visible, int start);
    void removeMarkers();
    void paintGrid(juce::Graphics& g);
    void paintIssues(juce::Graphics& g);
    // The icon drawn once at the screen's pixel scale: redrawn as a path for
    // each of hundreds of issues, icons took a third of the overview's paint.
    const juce::Image& issueIcon(bool warning, const juce::Drawable& drawable, float size, float scale);
    KV::Waveform::KvAudioThumbnailJobFinishFunctor makeFinishFunctor();
    bool startThumbnails(const KV::ProjectHandling::KvProjectDataAccess& access, bool hasAudio,
                         KV::Waveform::KvAudioThumbnailType overview, KV::Waveform::KvAudioThumbnailType detailed);
    void onAnalysisParameterChanged();

    KV::ProjectHandling::KvIProjectState* m_project_state = nullptr;
    KvIAudioController* m_audio_controller = nullptr;
    KvICommandHandler* m_command_handler = nullptr;
    KvPlayhead m_playhead;
    KvSpinner m_spinner;
    juce::OwnedArray<KvTrackMarker> m_track_markers;
    KV::Data::KvIssueVector m_issues;
    juce::Rectangle<int> m_waveform_area;
    juce::ComponentDragger m_dragger;
    juce::ComponentBoundsConstrainer m_constrainer;
    juce::Component* m_drag_target = nullptr;
    KvDrawableButton m_zoom_in_button;
    KvDrawableButton m_zoom_out_button;
    KvDrawableButton m_zoom_full_button;
    // The thumbnails painted and the source samples per thumbnail sample of each.
    std::array<std::shared_ptr<juce::AudioThumbnail>, 4> m_thumbnails;
    std::array<std::int32_t, 4> m_thumbnail_steps{};
    // The current side's thumbnails asked for last; the side is shown once none is being made.
    std::array<std::shared_ptr<juce::AudioThumbnail>, 4> m_awaited;
    // The shown side's tracks, copied when the project data were read.
    std::vector<TrackStart> m_tracks;
    struct IssueIcon
    {
        const juce::Drawable* drawable = nullptr;
        float size = 0.0f;
        float scale = 0.0f;
        juce::Image image;
    };
    std::array<IssueIcon, 2> m_issue_icons; // warning, error
    KV::Waveform::KvAudioThumbnail m_audio_thumbnail;
    bool m_master_needs_update = false;
    bool m_preview_needs_update = false;
    bool m_preview_mode = false;
    bool m_busy = false;
    // Whether the time grid, the waveform and its controls are shown (there is
    // track data), busy or not.
    bool m_side_shown = false;
    // Outside the layout state the section waits for the state machine, not
    // for its thumbnails: a thumbnail job ending then does not end the wait.
    bool m_outside_layout = false;
    // A side switch that needs no work is under way: not busy, but the side
    // as it stood stays until the new one is current.
    bool m_awaiting_side = false;
    // The play position the playhead shows; it stays while the section is busy.
    int m_playhead_sample = 0;
    double m_zoom_level = 0.1;
    int m_total_samples = 0;
    int m_visible_samples = 0;
    int m_view_start = 0;
    int m_drag_start_view_start = 0;
    // Screen x of the press: the dragged playhead moves with the mouse, so
    // offsets within it would not show the movement.
    int m_drag_start_x = 0;
    double m_pixels_per_sample = 1.0;
};
} // namespace KV::UI
