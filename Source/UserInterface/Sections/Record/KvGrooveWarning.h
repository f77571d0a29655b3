#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvDrawable.h"
#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// Overlay telling that the groove shown is out of date: a warning icon above
// a two-line text. Its owners size, place, show and hide it; it paints
// nothing itself.
class KvGrooveWarning : public juce::Component, public KvUIComponent
{
public:
    KvGrooveWarning();
    ~KvGrooveWarning() override = default;

    void resized() override;

    const juce::Label& getLabel() const noexcept { return m_label; }
    const KvDrawable& getIcon() const noexcept { return m_icon; }

private:
    juce::Label m_label;
    KvDrawable m_icon{2};
};
} // namespace KV::UI
