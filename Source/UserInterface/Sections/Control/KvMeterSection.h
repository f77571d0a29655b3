#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

#include "UserInterface/Common/KvUIComponent.h"

class KvIAudioController;

namespace KV::UI
{
// The stereo level meter beside the waveform. It keeps no levels: each paint
// reads them from the audio controller. What depends only on the size is
// rendered once per resize, at the display's pixel density.
class KvMeterSection : public juce::Component, public KvUIComponent
{
public:
    KvMeterSection();
    ~KvMeterSection() override;

    // Clears the latched over marks; the owner calls it when playback starts.
    void resetClipIndicators();

    // Unlit fraction of a bar for a level on the meter's scale (1.0 is the 0 mark).
    static double unlitFraction(double level);
    // +3 dB as a linear amplitude: a level above it latches the over mark.
    static constexpr double over_threshold = 1.4125375446;

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // Component coordinates of the left (0) and right (1) level bar.
    juce::Rectangle<int> getBarBounds(int channel) const { return m_bar_bounds[static_cast<std::size_t>(channel)]; }
    const juce::Image& getScaleImage() const { return m_scale_image; }

protected:
    // The scale factor of the main display, 1 without one.
    virtual float getDisplayScale() const;

private:
    void renderScale(float scale);

    KvIAudioController* m_audio_controller = nullptr;
    juce::Image m_scale_image;
    std::array<juce::Rectangle<int>, 2> m_bar_bounds;
    juce::ColourGradient m_level_gradient;
    std::array<bool, 2> m_over{false, false};

    JUCE_DECLARE_NON_COPYABLE(KvMeterSection)
};
} // namespace KV::UI
