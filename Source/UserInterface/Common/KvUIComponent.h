#pragma once

#include "UserInterface/Appearance/KvIStyle.h"

namespace KV::UI
{
// Mixin of every user-interface class beside its framework base: holds the
// style service, fetched from the interface registry at construction (which
// throws when the components do not exist yet).
class KvUIComponent
{
public:
    KvUIComponent();

protected:
    const juce::Font& styleFont(int id) const { return m_style->getFont(Style::FontId{id}); }
    const juce::Colour& styleColour(int id) const { return m_style->getColour(Style::ColourId{id}); }
    float styleDimension(int id) const { return m_style->getDimension(Style::DimensionId{id}); }
    const std::unique_ptr<juce::Drawable>& styleDrawable(int id) const
    {
        return m_style->getDrawable(Style::DrawableId{id});
    }

    Style::KvIStyle* m_style;
};
} // namespace KV::UI
