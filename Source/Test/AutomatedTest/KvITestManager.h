#pragma once

#include "Components/ProjectHandling/KvIUserInteraction.h"
#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

namespace KV::Test
{
// The self-test manager as other services see it.
class KvITestManager : public Interfaceable, public InterfaceClass<KvITestManager>
{
public:
    ~KvITestManager() override = default;

    // True while a self-test runs.
    virtual bool isTestRunning() = 0;
    // Whether progress windows are shown (a test may turn them off).
    virtual bool isShowProgressBar() = 0;
    // What answers the user's questions while a test runs.
    virtual KV::UI::KvIUserInteraction::Ptr getUserInteractionMock() = 0;
};
} // namespace KV::Test
