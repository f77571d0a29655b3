#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// A component that paints one style drawable, scaled to fill its bounds.
class KvDrawable : public juce::Component, public KvUIComponent
{
public:
    explicit KvDrawable(int drawableId);
    ~KvDrawable() override = default;

    void paint(juce::Graphics& g) override;

private:
    int m_drawable_id;
};
} // namespace KV::UI
