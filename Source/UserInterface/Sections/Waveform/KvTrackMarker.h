#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// Marks where a track starts: a flag, the title beside it and a dashed line
// down. The waveform section listens to its mouse input.
class KvTrackMarker : public juce::Component, public KvUIComponent
{
public:
    KvTrackMarker(const juce::String& title, int startSample);
    ~KvTrackMarker() override;

    void paint(juce::Graphics& g) override;

    int getStartSample() const noexcept { return m_start_sample; }
    const juce::String& getTitle() const noexcept { return m_title; }

private:
    juce::String m_title;
    int m_start_sample;
    std::unique_ptr<juce::Drawable> m_flag_drawable;
};
} // namespace KV::UI
