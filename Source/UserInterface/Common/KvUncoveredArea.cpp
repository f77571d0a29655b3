/*
 * Asks the program's other desktop windows to redraw whatever a window covered. A watch object
 * listens to that window and, at its first hiding or deletion, passes its screen bounds to the
 * repaint and then ends itself.
 */
#include "UserInterface/Common/KvUncoveredArea.h"

namespace KV::UI
{
namespace
{
// Watches one window and deletes itself once the window has gone.
class KvGoneWindowWatch final : private juce::ComponentListener
{
public:
    explicit KvGoneWindowWatch(juce::Component& window) : m_window(window) { m_window.addComponentListener(this); }

private:
    void componentVisibilityChanged(juce::Component& window) override
    {
        if (!window.isVisible())
            gone();
    }
    void componentBeingDeleted(juce::Component&) override { gone(); }

    void gone()
    {
        // The listener goes first and the delete comes last, so neither a second event nor a
        // member access reaches a deleted watch.
        m_window.removeComponentListener(this);
        KvUncoveredArea::repaint(m_window.getScreenBounds(), &m_window);
        delete this;
    }

    juce::Component& m_window;
};
} // namespace

void KvUncoveredArea::repaint(const juce::RectangleList<int>& screen_area, const juce::Component* except)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        juce::Component* other = desktop.getComponent(i);
        if (other == nullptr || other == except || !other->isShowing())
            continue;
        // Each part is cut in screen coordinates, then turned into the window's own, which its
        // repaint expects.
        for (const auto& area : screen_area)
            if (const auto part = area.getIntersection(other->getScreenBounds()); !part.isEmpty())
                other->repaint(other->getLocalArea(nullptr, part));
    }
}

void KvUncoveredArea::repaintWhenGone(juce::Component& window)
{
    new KvGoneWindowWatch(window);
}
} // namespace KV::UI
