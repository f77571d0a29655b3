#pragma once

#include "UserInterface/Controls/KvDrawableButton.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentBase.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentTrack.h"

namespace KV::UI
{
class KvTracksTreeViewItemSide;

// The row of one record side: its label, gain, effects button and duration,
// a dot when it is the current side and a separator under it. A snapshot of
// the side, replaced when the tree rebuilds.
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
    KvRowGainControl& gainControl() noexcept { return *m_gain_control; }
    KvDrawableButton& effectsButton() noexcept { return m_effects_button; }

private:
    KvTracksTreeViewItemSide& m_item;
    juce::Label m_title_label;
    juce::Label m_duration_label;
    std::unique_ptr<KvRowGainControl> m_gain_control;
    KvDrawableButton m_effects_button;
};
} // namespace KV::UI
