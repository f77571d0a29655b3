#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// The playhead line with its head icon. It takes no mouse input of its own:
// the waveform section listens to it and moves it.
class KvPlayhead : public juce::Component, public KvUIComponent
{
public:
    KvPlayhead();
    ~KvPlayhead() override;

    void paint(juce::Graphics& g) override;

    void setDragging(bool dragging);
    bool isDragging() const noexcept { return m_dragging; }

private:
    bool m_dragging = false;
    // Head icon when disabled, normal and dragged.
    std::array<std::unique_ptr<juce::Drawable>, 3> m_head_drawables;
};
} // namespace KV::UI
