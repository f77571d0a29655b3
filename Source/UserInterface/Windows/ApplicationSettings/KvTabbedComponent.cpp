/*
 * Replaces the framework's painting of a tabbed component with a single line below the tab bar.
 */
#include "UserInterface/Windows/ApplicationSettings/KvTabbedComponent.h"

#include <algorithm>

namespace KV::UI
{
KvTabbedComponent::KvTabbedComponent(juce::TabbedButtonBar::Orientation orientation)
    : juce::TabbedComponent(orientation)
{
}

KvTabbedComponent::~KvTabbedComponent() = default;

void KvTabbedComponent::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float depth = static_cast<float>(getTabBarDepth());
    g.setColour(styleColour(3));
    // The clamps cover small sizes: a width of 15 gives a line of 0 instead of -5, and a component
    // lower than the tab bar gets the line at its bottom edge.
    g.fillRect(juce::Rectangle<float>(bounds.getX() + 10.0f, bounds.getY() + std::min(bounds.getHeight(), depth),
                                      std::max(bounds.getWidth() - 20.0f, 0.0f), 2.0f));
}
} // namespace KV::UI
