/*
 * Listens on the desktop for as long as the object lives and hands on the presses that pass its
 * filter.
 */
#include "UserInterface/Sections/Tracks/KvTracksTreeBusyPress.h"

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"

namespace KV::UI
{
KvTracksTreeBusyPress::KvTracksTreeBusyPress(juce::Component& component, Handler handler)
    : m_component(component), m_handler(KV::ErrorHandling::KvTryCatchWrappedCallable(std::move(handler)))
{
    juce::Desktop::getInstance().addGlobalMouseListener(this);
}

KvTracksTreeBusyPress::~KvTracksTreeBusyPress()
{
    // The desktop keeps a plain pointer to the listener, so it must be removed before this object
    // goes.
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
}

void KvTracksTreeBusyPress::mouseDown(const juce::MouseEvent& event)
{
    auto* pressed = event.eventComponent;
    // The desktop reports presses on other components too; those are dropped here.
    if (!event.mods.isLeftButtonDown() || event.mods.isAnyModifierKeyDown() ||
        pressed == nullptr || !(pressed == &m_component || m_component.isParentOf(pressed)) || !m_component.isShowing())
        return;
    m_handler(event.getEventRelativeTo(&m_component).getPosition());
}
} // namespace KV::UI
