/*
 * Keeps one drawable per button state and paints the one matching the current state in a square at
 * the left, above an optional panel. The width beyond that square stays free for derived classes
 * to draw in.
 */
#include "UserInterface/Controls/KvDrawableButton.h"

#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
KvDrawableButton::KvDrawableButton() : juce::Button("DrawableButton")
{
}

KvDrawableButton::~KvDrawableButton() = default;

void KvDrawableButton::setDrawables(const std::unique_ptr<juce::Drawable>& drawable, int margin)
{
    const int colours[3] = {3, 1, 2};
    for (int state = Disabled; state <= Highlighted; ++state)
    {
        // Each state needs its own copy because recolouring changes the drawable itself; only its
        // black parts take the style colour.
        m_drawable[static_cast<std::size_t>(state)] = drawable ? drawable->createCopy() : nullptr;
        if (m_drawable[static_cast<std::size_t>(state)])
            m_drawable[static_cast<std::size_t>(state)]->replaceColour(juce::Colours::black, styleColour(colours[state]));
    }
    m_margin = margin;
}

void KvDrawableButton::setDrawable(int state, const std::unique_ptr<juce::Drawable>& drawable)
{
    if (state < Disabled || state > Highlighted)
        return;
    // Stored in its own colours, with the margin left as it was.
    m_drawable[static_cast<std::size_t>(state)] = drawable ? drawable->createCopy() : nullptr;
}

void KvDrawableButton::mouseUp(const juce::MouseEvent& event)
{
    juce::Button::mouseUp(event);
    setState(juce::Button::buttonOver);
}

void KvDrawableButton::paintButton(juce::Graphics& g, bool, bool)
{
    KV_ASSERT(m_drawable[Disabled] != nullptr);
    const auto bounds = getLocalBounds().toFloat();
    if (m_background == Panel)
        m_style->drawPanel(g, bounds);
    else if (m_background == RoundPanel)
        m_style->drawRoundPanel(g, bounds);

    // Disabled wins over toggled on, and a toggled button looks pressed; hovering alone does not
    // change the icon.
    DrawableState state = Normal;
    if (!isEnabled())
        state = Disabled;
    else if (isDown() || getToggleState())
        state = Highlighted;
    // A state without its drawable shows no icon.
    if (const auto& drawable = m_drawable[static_cast<std::size_t>(state)])
    {
        // Height 24 with margin 3 gives an 18 pixel square; an icon of other proportions is
        // stretched to fill it.
        const float side = static_cast<float>(getHeight() - 2 * m_margin);
        drawable->drawWithin(g, {static_cast<float>(m_margin), static_cast<float>(m_margin), side, side},
                             juce::RectanglePlacement::fillDestination, 1.0f);
    }
}
} // namespace KV::UI
