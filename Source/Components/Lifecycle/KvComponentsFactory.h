#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "Infrastructure/Common/KvComponentBase.h"

namespace KV::Lifecycle
{
// Owns the lifecycle components, keyed by id: registered in a fixed order,
// created in that order, destroyed in reverse. Each component is created and
// destroyed at most once, and creation starts only when every production
// component is registered (failed checks act by the assertion mode). Used on
// the message thread only.
class KvComponentsFactory
{
public:
    // Makes one T; an id registered before keeps its first component, but the
    // id is listed again in the order.
    template <class T>
    void registerComponent()
    {
        auto component = std::make_shared<T>();
        const KvComponentId id = component->getComponentId();
        m_components.emplace(id, std::move(component));
        m_component_order.push_back(id);
        m_created_called[id] = false;
        m_destroy_called[id] = false;
    }

    void create(KvComponentId component_id);
    void destroy(KvComponentId component_id);
    void createAll();
    void destroyAll();

    const std::vector<KvComponentId>& getComponentOrder() const noexcept { return m_component_order; }

private:
    std::vector<KvComponentId> m_component_order;
    std::unordered_map<KvComponentId, std::shared_ptr<KvComponentBase>> m_components;
    std::unordered_map<KvComponentId, bool> m_created_called;
    std::unordered_map<KvComponentId, bool> m_destroy_called;
};
} // namespace KV::Lifecycle
