#include "UserInterface/Common/KvWindowContentSize.h"

#include "UserInterface/Common/KvUncoveredArea.h"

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
    KvUncoveredArea::repaint(vacated, window);
}
} // namespace KV::UI
