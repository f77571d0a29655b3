#pragma once

#include "Infrastructure/Common/KvInterfaceComponent.h"
#include "Test/AutomatedTest/KvTestManager.h"

namespace KV::Lifecycle
{
using KvComponent_TestManager =
    KvInterfaceComponent<KvComponentId::TestManager, KV::Test::KvITestManager, KV::Test::KvTestManager>;
} // namespace KV::Lifecycle
