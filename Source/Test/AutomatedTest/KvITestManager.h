#pragma once

#include "Components/ProjectHandling/KvIUserInteraction.h"
#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

namespace KV::Test
{
namespace Mockups
{
class KvUserInteractionMock;
}

// The self-test's switchboard: the flags with which a running suite changes
// how the application behaves, the mock that answers in the user's place and
// the watchdog.
class KvITestManager : public Interfaceable, public InterfaceClass<KvITestManager>
{
public:
    ~KvITestManager() override = default;

    // True while a self-test runs; the user-interaction accessor then hands
    // out the mock.
    virtual bool isTestRunning() = 0;
    virtual void setTestRunning(bool running) = 0;
    virtual void setWatchdogEnabled(bool enabled) = 0;
    // Whether progress windows are shown (a run may turn them off).
    virtual bool isShowProgressBar() = 0;
    virtual void setShowProgressBar(bool show) = 0;
    // Whether an error reaching the mock is also shown in the real error box.
    virtual bool isShowUserInteraction() = 0;
    virtual void setShowUserInteraction(bool show) = 0;
    // The mock, for scripting its answers.
    virtual Mockups::KvUserInteractionMock* getUserInteractionMock() = 0;
    virtual KV::UI::KvIUserInteraction::Ptr getUserInteractionMockPtr() = 0;
    virtual bool isErrorHandlingTestRunning() = 0;
    virtual void setErrorHandlingTestRunning(bool running) = 0;
};
} // namespace KV::Test
