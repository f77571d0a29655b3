/*
 * Carries a shared pointer to an error record, so the record stays alive at least as long as the
 * payload. The record's class is only declared here; code that looks inside it needs the full
 * definition.
 */
#pragma once

#include <memory>

#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"

namespace KV::ErrorHandling
{
class KvErrorData_Base;
}

namespace KV::Messaging
{
// The error record of ErrorOccurred and ClearingError.
class KvMessagePayloadErrorData
    : public KvMessagePayloadParameterTemplate<std::shared_ptr<KV::ErrorHandling::KvErrorData_Base>>
{
public:
    using KvMessagePayloadParameterTemplate::KvMessagePayloadParameterTemplate;

    const std::shared_ptr<KV::ErrorHandling::KvErrorData_Base>& getErrorData() const noexcept { return get<0>(); }
};
} // namespace KV::Messaging
