#pragma once

#include <memory>

#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"
#include "UserInterface/Common/KvIShutDownHandler.h"

namespace KV::Main
{
class MainComponent;
}

namespace KV::UI
{
// Makes the lifecycle's objects that the main component and the commands own
// for their lifetime, so that the user interface does not depend on the
// lifecycle that creates it. Registered by the lifecycle for as long as the
// components exist.
class KvILifecycleParts : public Interfaceable, public InterfaceClass<KvILifecycleParts>
{
public:
    ~KvILifecycleParts() override = default;

    // The shut-down decision of this main component.
    virtual std::unique_ptr<KvIShutDownHandler> createShutDownHandler(KV::Main::MainComponent& main_component) = 0;
    // The receiver of RunTest and StopTest that starts and stops self-test
    // runs; only kept alive by the caller.
    virtual std::shared_ptr<void> createAutomatedTests() = 0;
    // The receiver of the developer commands that provoke faults in the
    // crash handling; only kept alive by the caller.
    virtual std::shared_ptr<void> createExceptionHandlerTest() = 0;
};
} // namespace KV::UI
