#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// Magnitude responses over a logarithmic frequency axis (10 Hz to half the
// sample rate) and a level axis of -24 to +24 dB. It computes nothing: it
// draws the two curves its caller last set. The grids are fixed for the
// sample rate given at construction.
class KvFilterGraph : public juce::Component, public KvUIComponent
{
public:
    explicit KvFilterGraph(double sampleRate);
    ~KvFilterGraph() override;

    // Frequencies in Hz, ascending; magnitudes in dB. Empty arrays remove the
    // curve. Neither repaints.
    void setFilterResponse(const juce::Array<double>& frequencies, const juce::Array<double>& magnitudes);
    void setEllipticResponse(const juce::Array<double>& frequencies, const juce::Array<double>& magnitudes);

    void paint(juce::Graphics& g) override;

    // For tests.
    const juce::Array<float>& getFrequencyGrid() const { return m_frequency_grid; }
    const juce::StringArray& getFrequencyLabels() const { return m_frequency_labels; }
    const juce::StringArray& getLevelLabelsLeft() const { return m_level_labels_left; }
    const juce::StringArray& getLevelLabelsRight() const { return m_level_labels_right; }
    const juce::Array<double>& getFilterMagnitudes() const { return m_filter_magnitudes; }
    const juce::Array<double>& getFilterFrequencies() const { return m_filter_frequencies; }
    const juce::Array<double>& getEllipticMagnitudes() const { return m_elliptic_magnitudes; }
    // The plot area and the curve scales paint uses, for the current bounds.
    juce::Rectangle<float> getPlotArea() const;
    int curveX(double frequency) const;
    int curveY(double magnitude) const;
    // Where the text of frequency label i is drawn (empty for a grid line
    // without a label). The unit at the last line starts after the label
    // before it, which may reach past that line.
    juce::Rectangle<float> getFrequencyLabelBounds(int index) const;
    // The vertices of a curve's path: at most one per pixel column.
    juce::Path makeCurvePath(const juce::Array<double>& frequencies, const juce::Array<double>& magnitudes) const;

private:
    float gridLineX(int index) const;
    // The text of frequency label i as drawn: the unit without the blanks
    // that would centre it right of its line.
    juce::String frequencyLabelText(int index) const;
    void buildFrequencyGrid(double sampleRate);
    void buildLevelGrid();
    void drawCurve(juce::Graphics& g, const juce::Array<double>& frequencies, const juce::Array<double>& magnitudes,
                   const juce::Colour& colour, float thickness) const;

    juce::Array<float> m_level_grid;
    juce::Array<float> m_frequency_grid;
    juce::StringArray m_frequency_labels;
    juce::StringArray m_level_labels_left;
    juce::StringArray m_level_labels_right;
    juce::Array<double> m_filter_frequencies;
    juce::Array<double> m_filter_magnitudes;
    juce::Array<double> m_elliptic_frequencies;
    juce::Array<double> m_elliptic_magnitudes;
};
} // namespace KV::UI
