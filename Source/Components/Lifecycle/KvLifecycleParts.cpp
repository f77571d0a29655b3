/*
 * Hands the user interface the objects it owns without showing it their classes: one comes behind
 * an interface, two as shared_ptr<void>. The latter still destroy the right type, as make_shared
 * fixes the deleter where the class is known.
 */
#include "Components/Lifecycle/KvLifecycleParts.h"

#include "Components/Lifecycle/KvShutDownHandler.h"
#include "Test/AutomatedTest/KvAutomatedTests.h"
#include "Test/ExceptionHandler/KvExceptionHandlerTest.h"

namespace KV::Lifecycle
{
std::unique_ptr<KV::UI::KvIShutDownHandler> KvLifecycleParts::createShutDownHandler(
    KV::Main::MainComponent& main_component)
{
    return std::make_unique<KvShutDownHandler>(&main_component);
}

std::shared_ptr<void> KvLifecycleParts::createAutomatedTests()
{
    return std::make_shared<KV::Test::AutomatedTest::KvAutomatedTests>();
}

std::shared_ptr<void> KvLifecycleParts::createExceptionHandlerTest()
{
    return std::make_shared<KV::Test::KvExceptionHandlerTest>();
}
} // namespace KV::Lifecycle
