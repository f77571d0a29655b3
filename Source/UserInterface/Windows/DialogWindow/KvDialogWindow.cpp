#include "UserInterface/Windows/DialogWindow/KvDialogWindow.h"

#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Windows/DialogWindow/KvDialogWindowComponent.h"

namespace KV::UI
{
namespace
{
// The base is built before the mixin holds the style, so the colour is
// looked up here.
juce::Colour dialogBackground()
{
    return InterfaceManager().getInterface<Style::KvIStyle>()->getColour(Style::ColourId{6});
}
} // namespace

KvDialogWindow::KvDialogWindow(const juce::String& title)
    : juce::DialogWindow(title, dialogBackground(), false, true, 1.0f)
{
}

void KvDialogWindow::closeButtonPressed()
{
    auto* content = dynamic_cast<KvDialogWindowComponent*>(getContentComponent());
    if (content == nullptr)
        return;
    if (content->dialogShouldClose())
        setVisible(false);
}

bool KvDialogWindow::escapeKeyPressed()
{
    closeButtonPressed();
    return true;
}
} // namespace KV::UI
