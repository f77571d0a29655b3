/*
 * Draws the base class's icon button, then adds up to two small dots beside the icon from flags
 * the owner sets.
 */
#include "UserInterface/Controls/KvAnalysisModeButton.h"

namespace KV::UI
{
KvAnalysisModeButton::KvAnalysisModeButton() = default;

KvAnalysisModeButton::~KvAnalysisModeButton() = default;

void KvAnalysisModeButton::setIssueIndicators(bool has_warnings, bool has_errors)
{
    m_has_warnings = has_warnings;
    m_has_errors = has_errors;
    repaint();
}

void KvAnalysisModeButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    KvDrawableButton::paintButton(g, highlighted, down);
    if (!isEnabled())
        return;
    const float h = static_cast<float>(getHeight());
    // At height 30 the warning dot covers y 19 to 25 and the error dot y 11 to 17, so both can
    // show.
    if (m_has_warnings)
    {
        g.setColour(styleColour(39));
        g.fillEllipse(h + 2.0f, h - 11.0f, 6.0f, 6.0f);
    }
    if (m_has_errors)
    {
        g.setColour(styleColour(40));
        g.fillEllipse(h + 2.0f, h - 19.0f, 6.0f, 6.0f);
    }
}
} // namespace KV::UI
