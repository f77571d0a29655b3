#pragma once

#include <cstdint>

// A writer and reader of the project settings' JSON body; each form of the
// body is one implementation, named by the version it writes.
class KvIProjectSettingsSerializer
{
public:
    virtual std::int32_t getVersion() const = 0;
    virtual ~KvIProjectSettingsSerializer() = default;

protected:
    KvIProjectSettingsSerializer() = default;
    KvIProjectSettingsSerializer(const KvIProjectSettingsSerializer&) = default;
    KvIProjectSettingsSerializer& operator=(const KvIProjectSettingsSerializer&) = default;
};
