#include "UserInterface/Controls/KvComboBox.h"

#include "UserInterface/Common/KvUncoveredArea.h"

namespace KV::UI
{
void KvComboBox::showPopup()
{
    juce::ComboBox::showPopup();
    // The list's window is the modal component it has just opened.
    juce::Component* list = juce::Component::getCurrentlyModalComponent();
    if (list != nullptr && list != getTopLevelComponent() && list->isOnDesktop())
        KvUncoveredArea::repaintWhenGone(*list);
}
} // namespace KV::UI
