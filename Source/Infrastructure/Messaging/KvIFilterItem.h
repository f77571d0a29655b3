#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace KV::Messaging
{
class KvMessageBase;

// A rule of the message filter: when all its conditions hold it takes a
// message (its action), and it lets a cached message go (its release action)
// once they no longer all hold.
class KvIFilterItem
{
public:
    using Condition = std::function<bool()>;
    using Conditions = std::vector<Condition>;
    using Action = std::function<void(const KvMessageBase&)>;
    using ReleaseAction = std::function<void(KvMessageBase*)>;

    virtual ~KvIFilterItem() = default;
    virtual const Conditions& getConditions() const = 0;
    virtual const Action& getAction() const = 0;
    virtual std::int32_t getValue() const = 0;
    virtual ReleaseAction getReleaseAction() const = 0;
};
} // namespace KV::Messaging
