#pragma once

#include "Infrastructure/Common/KvComponentBase.h"

namespace KV::Lifecycle
{
// Creates the application state machine with its table definition at
// start-up and registers it under its two interfaces; removes and deletes it
// at shut-down.
class KvComponent_StateMachine : public KvComponentBase
{
public:
    ~KvComponent_StateMachine() override = default;

    void create() override;
    void destroy() override;
    KvComponentId getComponentId() const override { return KvComponentId::StateMachine; }
};
} // namespace KV::Lifecycle
