#pragma once

#include <memory>

#include "Components/Lifecycle/KvComponentsFactory.h"
#include "InterfaceManagement/Interfaceable.h"

namespace KV::Lifecycle
{
// The one components factory of the process, from createComponents to
// destroyComponents.
extern std::unique_ptr<KvComponentsFactory> g_components_factory;

// Registers the twenty production components in their dependency order.
void registerProductionComponents(KvComponentsFactory& factory);

// Creates every component in order, then enters run level Initializing.
// An exception leaves at once; what was created stays.
void createComponents();

// Tells the new level to the application state, the message handler, every
// registered interface, the receivers of RunLevelChanged (synchronously) and
// the run-level clients, in this order.
void setRunLevel(Interfaceable::RunLevel level);

// Run level Shutdown, then every component destroyed in reverse order, the
// registry emptied and the factory deleted.
void destroyComponents();
} // namespace KV::Lifecycle
