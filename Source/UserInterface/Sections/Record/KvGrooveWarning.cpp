/*
 * Lays out a warning icon over a translated text, both centred across the component. The
 * constructor sets the fixed look, and resized() shares out the height.
 */
#include "UserInterface/Sections/Record/KvGrooveWarning.h"

#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "UserInterface/Appearance/KvLayout.h"

namespace KV::UI
{
namespace
{
constexpr int warning_icon_size = 40;
}

KvGrooveWarning::KvGrooveWarning()
{
    addAndMakeVisible(m_label);
    m_label.setFont(styleFont(3));
    m_label.setColour(juce::Label::textColourId, styleColour(39));
    m_label.setBorderSize(juce::BorderSize<int>(0));
    m_label.setText(KV::Resources::translate(KV::Resources::TextIdDialogAlertGrooveNeedsProcessing),
                    juce::dontSendNotification);
    m_label.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(m_icon);
}

void KvGrooveWarning::resized()
{
    m_icon.setSize(warning_icon_size, warning_icon_size);
    KvLayout::relative(this, m_icon, KvLayout::AlignTopEdge | KvLayout::CenterHorizontally, 0.0f, styleDimension(6));
    // The text gets what the icon and a gap leave: at a height of 80, that is 40 less the gap.
    const int label_height =
        static_cast<int>(static_cast<float>(getHeight() - m_icon.getHeight()) - styleDimension(7));
    // A component lower than icon plus gap would give a negative height, so it stops at 0.
    m_label.setSize(getWidth(), std::max(0, label_height));
    KvLayout::relative(this, m_label, KvLayout::AlignBottomEdge | KvLayout::CenterHorizontally, 0.0f, 0.0f);
}
} // namespace KV::UI
