/*
 * Draws a round tick box and leaves the text to a child label placed to its right. The layout
 * works in two directions: a given width decides the label's width, while a width of 0 lets the
 * text decide the button's. Painting reads only the enabled and toggle states.
 */
#include "UserInterface/Controls/KvToggleButton.h"

#include <algorithm>

#include "UserInterface/Appearance/KvLayout.h"

namespace KV::UI
{
KvToggleButton::KvToggleButton(const juce::String& text) : juce::Button(text)
{
    // The framework's press handling stays, so a plain click toggles.
    setClickingTogglesState(true);
    addAndMakeVisible(m_label);
    m_label.setText(text, juce::dontSendNotification);
    m_label.setFont(styleFont(3));
    m_label.setColour(juce::Label::textColourId, styleColour(24));
    // Lets clicks on the text fall through to the button; otherwise the label would take them and
    // nothing would toggle.
    m_label.setInterceptsMouseClicks(false, false);
    // A scale of 1 forbids squeezing the text to make it fit.
    m_label.setMinimumHorizontalScale(1.0f);
    m_label.setBorderSize(juce::BorderSize<int>(0));
}

KvToggleButton::~KvToggleButton() = default;

void KvToggleButton::setText(const juce::String& text)
{
    // The title is what accessibility clients read, so it has to follow the visible text.
    setTitle(text);
    m_label.setText(text, juce::dontSendNotification);
}

void KvToggleButton::setFont(const juce::Font& font)
{
    m_label.setFont(font);
}

void KvToggleButton::resized()
{
    const float off = styleDimension(13) + styleDimension(6);
    if (getWidth() > 0)
    {
        m_label.setSize(static_cast<int>(static_cast<float>(getWidth()) - off), getHeight());
        KvLayout::relative(this, m_label, KvLayout::AlignTopEdge | KvLayout::AlignLeftEdge, off, 0);
        return;
    }
    const juce::Font font = m_label.getFont();
    // Rounded up so the last character fits: a text 52.3 wide gets 53.
    m_label.setSize(static_cast<int>(std::ceil(font.getStringWidthFloat(m_label.getText()))),
                    static_cast<int>(font.getHeight()));
    KvLayout::relative(this, m_label, KvLayout::AlignTopEdge | KvLayout::AlignLeftEdge, off, 0);
    // The new width calls resized() again, which then takes the branch above. An offset of 24 and
    // a label of 53 give 77.
    setSize(static_cast<int>(off + static_cast<float>(m_label.getWidth())), getHeight());
}

void KvToggleButton::paintButton(juce::Graphics& g, bool, bool)
{
    const float s = styleDimension(13);
    const float top = (static_cast<float>(getHeight()) - s) * 0.5f;
    g.setColour(styleColour(isEnabled() ? 1 : 3));
    g.drawEllipse(1.0f, top + 1.0f, std::max(s - 2.0f, 0.0f), std::max(s - 2.0f, 0.0f), 1.0f);
    // The dot is half the box, centred: in a box of 16 it is 8 wide and starts at 4.
    if (getToggleState())
        g.fillEllipse(s / 4.0f, top + s / 4.0f, s / 2.0f, s / 2.0f);
}
} // namespace KV::UI
