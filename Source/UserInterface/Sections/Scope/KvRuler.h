#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
class KvICommandHandler;

// A draggable length scale over the scope picture. Its length always stands
// for 200 / zoom mm (metric) or 8000 / zoom mil (imperial) of the picture;
// a double-click or the centre command puts it back home.
class KvRuler : public juce::Component, public KvUIComponent
{
public:
    // Labels and subdivisions of one scale.
    struct Scale
    {
        std::vector<int> labels;
        // Minor ticks halve each major interval (else they fifth it).
        bool halving = true;
    };

    KvRuler();
    ~KvRuler() override = default;

    void setPixelsPerMillimetre(float pixels_per_mm);
    void setZoomFactor(int zoom_factor) { m_zoom_factor = zoom_factor; }
    void setDisplayUnitsMetric(bool metric) { m_metric = metric; }
    void center();

    // The scale for the units and zoom; empty labels for an unexpected zoom.
    static Scale scaleFor(bool metric, int zoom_factor);
    // x of tick j of D equal parts over `span` after `margin`, on quarter pixels.
    static float tickX(int j, int parts, float span, int margin);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Point<float> getRelativeCentre() const noexcept { return m_relative_centre; }

private:
    void storeRelativeCentre();

    KvICommandHandler* m_command_handler = nullptr;
    int m_margin = 50;
    float m_pixels_per_mm = 1.0f;
    int m_zoom_factor = 200;
    bool m_metric = true;
    bool m_positioned = false;
    juce::Point<float> m_relative_centre;
    juce::ComponentDragger m_dragger;
    juce::ComponentBoundsConstrainer m_constrainer;
};
} // namespace KV::UI
