/*
 * Looks up the style drawable by id on each paint and stretches it over the component, painting
 * nothing when none is found.
 */
#include "UserInterface/Common/KvDrawable.h"

namespace KV::UI
{
KvDrawable::KvDrawable(int drawableId) : m_drawable_id(drawableId) {}

void KvDrawable::paint(juce::Graphics& g)
{
    if (const auto& drawable = styleDrawable(m_drawable_id))
    {
        drawable->drawWithin(g, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination, 1.0f);
    }
}
} // namespace KV::UI
