/*
 * Creates and destroys registered components by id. Creating or destroying all walks the
 * registration order forwards or backwards and hands each id to the single-component call, which
 * finds the component, forwards to it and then sets its flag. The flags make a second call for the
 * same id fail an assertion.
 */
#include "Components/Lifecycle/KvComponentsFactory.h"

#include "Utilities/KvAssertUtils.h"

namespace KV::Lifecycle
{
void KvComponentsFactory::create(KvComponentId component_id)
{
    // Every id of the enumeration except Unknown and the end marker.
    const std::size_t num_component_items = KV::Enum::count<KvComponentId>();
    // The count cancels out, leaving PRODUCTION_ITEMS_END - 1: an end marker of 21 would ask for
    // 20 registered components.
    KV_PRECONDITION(m_components.size() == num_component_items - ((num_component_items - static_cast<int>(KvComponentId::PRODUCTION_ITEMS_END)) + 1));
    KV_PRECONDITION(component_id != KvComponentId::Unknown);
    const auto it = m_components.find(component_id);
    const bool found = it != m_components.end();
    KV_ASSERT(found && "KvComponentId not in map.");
    KV_ASSERT(m_created_called[component_id] == false);
    if (!found)
        return;
    it->second->create();
    // Set after the call, so a component whose creation throws is not marked as created.
    m_created_called[component_id] = true;
}

void KvComponentsFactory::destroy(KvComponentId component_id)
{
    KV_PRECONDITION(component_id != KvComponentId::Unknown);
    const auto it = m_components.find(component_id);
    const bool found = it != m_components.end();
    KV_ASSERT(found && "KvComponentId not in map.");
    KV_ASSERT(m_destroy_called[component_id] == false);
    if (!found)
        return;
    it->second->destroy();
    m_destroy_called[component_id] = true;
}

void KvComponentsFactory::createAll()
{
    for (const auto id : m_component_order)
        create(id);
}

void KvComponentsFactory::destroyAll()
{
    for (auto it = m_component_order.rbegin(); it != m_component_order.rend(); ++it)
        destroy(*it);
}
} // namespace KV::Lifecycle
