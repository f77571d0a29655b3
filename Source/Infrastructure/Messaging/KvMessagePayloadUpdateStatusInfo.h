/*
 * Holds a text and a number in the base tuple, read back by position. The text is moved in and
 * returned by reference, so it lives as long as the payload.
 */
#pragma once

#include <string>

#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"

namespace KV::Messaging
{
// Status-bar text and value.
class KvMessagePayloadUpdateStatusInfo : public KvMessagePayloadParameterTemplate<std::string, double>
{
public:
    KvMessagePayloadUpdateStatusInfo(std::string status_text, double value)
        : KvMessagePayloadParameterTemplate(std::move(status_text), value)
    {
    }

    const std::string& getStatusText() const noexcept { return get<0>(); }
    double getValue() const noexcept { return get<1>(); }
};
} // namespace KV::Messaging
