#pragma once

#include "UserInterface/Common/KvILifecycleParts.h"

namespace KV::Lifecycle
{
// Makes the shut-down handler, the self-test's run starter and the fault
// provoker for the user interface that owns them.
class KvLifecycleParts final : public KV::UI::KvILifecycleParts
{
public:
    std::unique_ptr<KV::UI::KvIShutDownHandler> createShutDownHandler(KV::Main::MainComponent& main_component) override;
    std::shared_ptr<void> createAutomatedTests() override;
    std::shared_ptr<void> createExceptionHandlerTest() override;
};
} // namespace KV::Lifecycle
