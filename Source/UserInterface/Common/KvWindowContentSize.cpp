#include "UserInterface/Common/KvWindowContentSize.h"

namespace KV::UI
{
void KvWindowContentSize::setSize(juce::Component& content, int width, int height)
{
    juce::Component* window = content.getTopLevelComponent();
    const bool on_screen = window->isOnDesktop() && window->isShowing();
    const juce::Rectangle<int> before = on_screen ? window->getScreenBounds() : juce::Rectangle<int>();
    content.setSize(width, height);
    if (!on_screen || window->getScreenBounds() == before)
        return;

    // The native window has its new size now: the whole of it is repainted.
    window->repaint();
    juce::RectangleList<int> vacated(before);
    vacated.subtract(window->getScreenBounds());
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        juce::Component* other = desktop.getComponent(i);
        if (other == nullptr || other == window || !other->isShowing())
            continue;
        for (const auto& area : vacated)
            if (const auto part = area.getIntersection(other->getScreenBounds()); !part.isEmpty())
                other->repaint(other->getLocalArea(nullptr, part));
    }
}
} // namespace KV::UI
