#pragma once

#include "UserInterface/Controls/KvDrawableButton.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentBase.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentTrack.h"

namespace KV::UI
{
class KvTracksTreeViewItemSide;

// The row of one record side: its label, gain, effects button and duration,
// a dot when it is the current side and a separator under it. A snapshot of
// the side (read under the project-data lock), replaced when the tree
// rebuilds.
class KvTracksTreeViewComponentSide : public KvTracksTreeViewComponentBase
{
public:
    explicit KvTracksTreeViewComponentSide(KvTracksTreeViewItemSide& item);
    ~KvTracksTreeViewComponentSide() override;

    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

    void showSideEffects();

    // For tests and screenshots.
    juce::Label& titleLabel() noexcept { return m_title_label; }
    juce::Label& durationLabel() noexcept { return m_duration_label; }
    // Built once the project data could be read (a moment later when busy).
    KvRowGainControl& gainControl() noexcept { return *m_gain_control; }
    KvDrawableButton& effectsButton() noexcept { return m_effects_button; }

private:
    void readSide();

    KvTracksTreeViewItemSide& m_item;
    juce::Label m_title_label;
    juce::Label m_duration_label;
    std::unique_ptr<KvRowGainControl> m_gain_control;
    KvDrawableButton m_effects_button;
    // Last: a pending read goes first. Kept apart, so that one does not
    // swallow the other.
    KvBusyProjectRetry m_read_retry;
    KvBusyProjectRetry m_effects_retry;
};
} // namespace KV::UI
