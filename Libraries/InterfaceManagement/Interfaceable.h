#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

// Base of every interface registered in the interface registry. The registry
// passes run-level changes to every registered service.
class Interfaceable
{
public:
#define KV_RUN_LEVEL_LIST(X) X(Unknown, 0) X(NotInitialized, 1) X(Initializing, 2) X(Running, 3) X(Shutdown, 4)
    KV_MEMBER_ENUM_CLASS(RunLevel, std::int32_t, KV_RUN_LEVEL_LIST)
#undef KV_RUN_LEVEL_LIST

    virtual ~Interfaceable() = default;

    // A service that cares about run levels replaces this.
    virtual void setRunLevel(RunLevel level) {}
};
