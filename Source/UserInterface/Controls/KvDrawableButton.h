#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// An icon button: a style drawable shown in one of three colours by state,
// in a square at the button's left end, over an optional panel.
class KvDrawableButton : public juce::Button, public KvUIComponent
{
public:
    enum DrawableState : int
    {
        Disabled = 0,
        Normal = 1,
        Highlighted = 2
    };
    enum Background : int
    {
        NoBackground = 0,
        Panel = 1,
        RoundPanel = 2
    };

    KvDrawableButton();
    ~KvDrawableButton() override;

    // Three copies of the (black) icon, in style colours 3, 1 and 2.
    void setDrawables(const std::unique_ptr<juce::Drawable>& drawable, int margin);
    void setDrawable(int state, const std::unique_ptr<juce::Drawable>& drawable);
    void setBackground(int kind) { m_background = kind; }

    void mouseUp(const juce::MouseEvent& event) override;

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    int m_margin = 0;
    int m_background = NoBackground;
    std::array<std::unique_ptr<juce::Drawable>, 3> m_drawable;
};
} // namespace KV::UI
