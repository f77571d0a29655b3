#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// A dialog window whose close button and Escape key hide it only when its
// content (a KvDialogWindowComponent) agrees. Hiding deletes nothing: the
// launcher shows the same window again.
class KvDialogWindow final : public juce::DialogWindow, public KvUIComponent
{
public:
    explicit KvDialogWindow(const juce::String& title);

    void closeButtonPressed() override;
    // Always consumes the key, whether the window closes or not.
    bool escapeKeyPressed() override;
};
} // namespace KV::UI
