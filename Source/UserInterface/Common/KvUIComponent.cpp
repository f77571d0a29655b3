/*
 * Fetches the style service once per object, so later style lookups skip the registry.
 */
#include "UserInterface/Common/KvUIComponent.h"

#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvIStyle.h"

namespace KV::UI
{
KvUIComponent::KvUIComponent() : m_style(InterfaceManager().getInterface<Style::KvIStyle>())
{
}
} // namespace KV::UI
