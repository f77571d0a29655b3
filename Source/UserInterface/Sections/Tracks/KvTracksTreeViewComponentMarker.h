#pragma once

#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentBase.h"

namespace KV::UI
{
class KvTracksTreeViewItemMarker;

// The row of a marker: "//", the marker's kind, its start and its length.
// Every click goes through to the tree.
class KvTracksTreeViewComponentMarker : public KvTracksTreeViewComponentBase
{
public:
    explicit KvTracksTreeViewComponentMarker(KvTracksTreeViewItemMarker& item);
    ~KvTracksTreeViewComponentMarker() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // For tests.
    juce::Label& typeLabel() noexcept { return m_type_label; }
    juce::Label& startLabel() noexcept { return m_start_label; }
    juce::Label& durationLabel() noexcept { return m_duration_label; }

private:
    KvTracksTreeViewItemMarker& m_item;
    juce::Label m_slash_label;
    juce::Label m_type_label;
    juce::Label m_start_label;
    juce::Label m_duration_label;
};
} // namespace KV::UI
