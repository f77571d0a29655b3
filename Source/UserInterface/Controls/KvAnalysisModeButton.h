#pragma once

#include "UserInterface/Controls/KvDrawableButton.h"

namespace KV::UI
{
// A drawable button with a warning dot and an error dot right of its icon.
class KvAnalysisModeButton : public KvDrawableButton
{
public:
    KvAnalysisModeButton();
    ~KvAnalysisModeButton() override;

    void setIssueIndicators(bool has_warnings, bool has_errors);

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    bool m_has_warnings = false;
    bool m_has_errors = false;
};
} // namespace KV::UI
