#include "UserInterface/Controls/KvSpinner.h"

#include <algorithm>
#include <cmath>

#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "UserInterface/Appearance/KvLayout.h"

namespace KV::UI
{
KvSpinner::KvSpinner()
{
    addAndMakeVisible(m_progress_bar);
    m_progress_bar.setColour(juce::ProgressBar::foregroundColourId, styleColour(2));
    addAndMakeVisible(m_label);
    m_label.setText(KV::Resources::translate(KV::Resources::TextIdMainStatusUpdating), juce::dontSendNotification);
    m_label.setColour(juce::Label::textColourId, styleColour(2));
    m_label.setJustificationType(juce::Justification::centred);
}

KvSpinner::~KvSpinner() = default;

void KvSpinner::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(0.25f));
    // A ground of its own under the bar and the text, which would not read
    // over a busy picture (a waveform) darkened only a quarter; the picture
    // must not show through it, or the wave's lines cross the text.
    const int text_width = juce::roundToInt(std::ceil(m_label.getFont().getStringWidthFloat(m_label.getText())))
                           + m_label.getBorderSize().getLeftAndRight();
    const auto text = m_label.getBounds().withSizeKeepingCentre(std::min(m_label.getWidth(), text_width),
                                                                  m_label.getHeight());
    g.setColour(juce::Colours::black.withAlpha(0.9f));
    g.fillRoundedRectangle(m_progress_bar.getBounds().getUnion(text).expanded(8, 4).toFloat(), 4.0f);
}

void KvSpinner::resized()
{
    m_progress_bar.setSize(40, 40);
    KvLayout::relative(this, m_progress_bar, KvLayout::CenterHorizontally | KvLayout::CenterVertically, 0, 0);
    m_label.setSize(getWidth(), juce::roundToInt(m_label.getFont().getHeight()));
    KvLayout::relative(m_progress_bar, m_label, KvLayout::AttachBelow | KvLayout::CenterHorizontally, 3,
                       styleDimension(7));
}
} // namespace KV::UI
