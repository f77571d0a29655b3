#pragma once

#include "Components/ProjectData/Effects/KvAudioEffectValueTypes.h"
#include "UserInterface/Common/KvBusyProjectRetry.h"
#include "UserInterface/Controls/KvDrawableButton.h"
#include "UserInterface/Controls/KvGainControl.h"
#include "UserInterface/Controls/KvValueLabel.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentBase.h"

namespace KV::UI
{
class KvTracksTreeViewItemTrack;

// The gain control of the side and track rows: the gain in dB as stored.
using KvRowGainControl = KvGainControl<KV::Data::KvEffectGain, units::dimensionless::scalar_t>;

// The row of one track: number, editable title, gain, effects button, start
// and duration. A snapshot of the track (read under the project-data lock),
// replaced when the tree rebuilds.
class KvTracksTreeViewComponentTrack : public KvTracksTreeViewComponentBase
{
public:
    explicit KvTracksTreeViewComponentTrack(KvTracksTreeViewItemTrack& item);
    ~KvTracksTreeViewComponentTrack() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    void editTrackTitle();
    void handleItemDoubleClick(const juce::MouseEvent& event);
    void handleItemClick();
    void showTrackEffects();

    // "01" to "09", then the number alone.
    static juce::String trackNumberText(int trackIndex);

    // For tests and screenshots.
    juce::Label& numberLabel() noexcept { return m_number_label; }
    juce::Label& titleLabel() noexcept { return m_title_label; }
    juce::Label& startLabel() noexcept { return m_start_label; }
    juce::Label& durationLabel() noexcept { return m_duration_label; }
    // Built once the project data could be read (a moment later when busy).
    KvRowGainControl& gainControl() noexcept { return *m_gain_control; }
    KvDrawableButton& effectsButton() noexcept { return m_effects_button; }

private:
    void editorShown();
    void editorHidden();
    void setTitleTakesClicks(bool takesClicks);
    void readTrack();
    void storeTitle(const juce::String& title);

    KvTracksTreeViewItemTrack& m_item;
    // The track's id, kept here: the row may go while its item is being
    // deleted, and the title being edited is stored then.
    const juce::Uuid m_track_id;
    juce::Label m_number_label;
    KvValueLabel m_title_label;
    juce::Label m_start_label;
    juce::Label m_duration_label;
    std::unique_ptr<KvRowGainControl> m_gain_control;
    KvDrawableButton m_effects_button;
    // Last: a pending retry goes first. Kept apart, so that a pending read
    // does not swallow a title or an effects click.
    KvBusyProjectRetry m_read_retry;
    KvBusyProjectRetry m_title_retry;
    KvBusyProjectRetry m_effects_retry;
};
} // namespace KV::UI
