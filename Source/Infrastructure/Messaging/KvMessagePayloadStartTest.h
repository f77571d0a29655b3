#pragma once

#include <memory>

#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"

namespace KV::Test::AutomatedTest
{
// The parameters of one run of the automated tests.
class KvTestExecutionParameters;
} // namespace KV::Test::AutomatedTest

namespace KV::Messaging
{
// The parameters of the automated tests to run.
class KvMessagePayloadStartTest
    : public KvMessagePayloadParameterTemplate<std::shared_ptr<KV::Test::AutomatedTest::KvTestExecutionParameters>>
{
public:
    explicit KvMessagePayloadStartTest(std::shared_ptr<KV::Test::AutomatedTest::KvTestExecutionParameters> parameters)
        : KvMessagePayloadParameterTemplate(std::move(parameters))
    {
    }

    const std::shared_ptr<KV::Test::AutomatedTest::KvTestExecutionParameters>& getParameters() const noexcept
    {
        return get<0>();
    }
};
} // namespace KV::Messaging
