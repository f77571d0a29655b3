#pragma once

#include <string>

namespace KV::Messaging
{
// Base of every payload that carries data.
class KvMessagePayloadBase
{
public:
    virtual ~KvMessagePayloadBase() = default;
    // The payload's log text.
    virtual std::string describe() const = 0;
};
} // namespace KV::Messaging
