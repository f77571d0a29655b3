#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvPlaceholderTrace.h"
#include "UserInterface/Sections/Record/RenderComponent.h"

namespace KV::UI
{
// The disc view of the main window, showing the render component's picture;
// also the parent of the dialogs opened over it. So far it shows its name and
// traces the calls it gets.
class KvRecordSection final : public juce::Component
{
public:
    explicit KvRecordSection(RenderComponent& render_component) : m_render_component(render_component)
    {
        setName("KvRecordSection");
    }

    // Follows the play position (disc rotation, tone arm) and repaints.
    void update() { tracePlaceholderCall("KvRecordSection::update"); }

    void paint(juce::Graphics& g) override
    {
        g.setColour(juce::Colours::grey);
        g.drawRect(getLocalBounds());
        g.drawText(getName(), getLocalBounds(), juce::Justification::centred, true);
    }

private:
    [[maybe_unused]] RenderComponent& m_render_component;
};
} // namespace KV::UI
