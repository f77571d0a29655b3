/*
 * Shows a name, a number and its unit in three labels. The setValue template turns a typed value
 * into a plain number and a unit key, and setValueText formats both. Until the first value arrives
 * the number reads "--" and the unit is blank.
 */
#include "UserInterface/Controls/KvParameterLabel.h"

#include <cmath>

#include "UserInterface/Appearance/KvLayout.h"

namespace KV::UI
{
KvParameterLabel::KvParameterLabel()
{
    addAndMakeVisible(m_name_label);
    m_name_label.setFont(styleFont(4));
    addAndMakeVisible(m_value_label);
    m_value_label.setFont(styleFont(6));
    m_value_label.setJustificationType(juce::Justification::centredRight);
    m_value_label.setColour(juce::Label::textColourId, styleColour(2));
    m_value_label.setBorderSize(juce::BorderSize<int>(0));
    m_value_label.setText("--", juce::dontSendNotification);
    addAndMakeVisible(m_unit_label);
    m_unit_label.setFont(styleFont(6));
    m_unit_label.setJustificationType(juce::Justification::centredLeft);
    m_unit_label.setColour(juce::Label::textColourId, styleColour(25));
    m_unit_label.setBorderSize(juce::BorderSize<int>(0));
}

KvParameterLabel::~KvParameterLabel() = default;

void KvParameterLabel::setParameterName(const juce::String& name)
{
    m_name_label.setText(name, juce::dontSendNotification);
    resized();
}

void KvParameterLabel::setValueText(int decimals, double number, const char* unit_key)
{
    // With no decimals, 2.5 gives "3" and -2.5 gives "-3". Going through an integer also makes
    // -0.4 read "0", since an integer has no negative zero.
    const juce::String text = decimals <= 0 ? juce::String(static_cast<long long>(std::round(number)))
                                            : juce::String(number, decimals);
    m_value_label.setText(text, juce::dontSendNotification);
    m_unit_label.setText(KV::Util::KvStringConverter::getUnitDisplayName(unit_key), juce::dontSendNotification);
}

void KvParameterLabel::resized()
{
    const float u = styleDimension(17);
    const float v = styleDimension(7);
    // The name covers the whole row and, added first, lies behind the value and the unit.
    KvLayout::relative(this, m_name_label, KvLayout::AlignTopEdge | KvLayout::AlignLeftEdge | KvLayout::EqualSize, 0, 0);
    m_unit_label.setSize(static_cast<int>(u), getHeight());
    KvLayout::relative(this, m_unit_label, KvLayout::AlignTopEdge | KvLayout::AlignRightEdge, 0, 0);
    // The value takes what the unit and the gap leave: a width of 200 with u 30 and v 5 gives 165.
    m_value_label.setSize(static_cast<int>(static_cast<float>(getWidth()) - v - u), getHeight());
    KvLayout::relative(m_unit_label, m_value_label, KvLayout::AttachLeft | KvLayout::AlignTopEdge, v, 0);
}
} // namespace KV::UI
