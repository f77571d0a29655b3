#pragma once

#include "Infrastructure/Common/KvInterfaceComponent.h"
#include "Test/AutomatedTest/KvAutomatedTestFactory.h"

namespace KV::Lifecycle
{
using KvComponent_AutomatedTestFactory =
    KvInterfaceComponent<KvComponentId::AutomatedTestFactory, KV::Test::AutomatedTest::KvIAutomatedTestFactory,
                         KV::Test::AutomatedTest::KvAutomatedTestFactory>;
} // namespace KV::Lifecycle
