#pragma once

#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

#include <memory>

namespace KV::Test::AutomatedTest
{
class KvAutomatedTestHelper;
class KvAutomatedTestCaseExecutor;

// Hands out the one shared test helper and executor of the self-test.
class KvIAutomatedTestFactory : public Interfaceable, public InterfaceClass<KvIAutomatedTestFactory>
{
public:
    ~KvIAutomatedTestFactory() override = default;

    virtual std::shared_ptr<KvAutomatedTestHelper> getTestHelper() = 0;
    virtual std::shared_ptr<KvAutomatedTestCaseExecutor> getTestCaseExecutor() = 0;
};
} // namespace KV::Test::AutomatedTest
