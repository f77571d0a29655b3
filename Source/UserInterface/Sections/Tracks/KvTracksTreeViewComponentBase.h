#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::ProjectHandling
{
class KvIProjectHandler;
}

namespace KV::UI
{
// Base of the rows of the tracks tree. Rows line up under the header's
// columns: from the right the duration and start columns (each as wide as
// "00:00.000" in the row's time font plus the label's borders), then the
// effects button and the gain control; at the left the number column.
class KvTracksTreeViewComponentBase : public juce::Component, public KvUIComponent
{
public:
    KvTracksTreeViewComponentBase();
    ~KvTracksTreeViewComponentBase() override;

    // The width of the time columns for a label.
    static float timeColumnWidth(const juce::Label& label);
    // The width of the number column for a label.
    static float numberColumnWidth(const juce::Label& label);

protected:
    // A start or duration label: time text of the samples, right-aligned,
    // never squeezed, taking no clicks.
    void setUpTimeLabel(juce::Label& label, juce::Colour colour, const juce::Font& font, int samples);
    // Places the duration column at the right edge (one pixel down) and the
    // start column left of it, both as wide as a time.
    void layoutTimeColumns(juce::Label& start, juce::Label& duration);
    // Fills the row between the side margins.
    void fillRowBand(juce::Graphics& g, juce::Colour colour);

    KV::ProjectHandling::KvIProjectHandler* m_project_handler;
};
} // namespace KV::UI
