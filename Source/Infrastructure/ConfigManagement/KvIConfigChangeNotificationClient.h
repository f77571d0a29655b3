#pragma once

#include "Infrastructure/ConfigManagement/KvIConfigChangeNotification.h"

namespace KV::Config
{
// Base of every receiver of configuration item changes: registers with the
// dispatcher while it lives.
class KvIConfigChangeNotificationClient : public KvIConfigChangeNotification
{
public:
    // Throws the registry's "Interface not found: " when no dispatcher is registered.
    KvIConfigChangeNotificationClient();
    // Skips the unregistration when the dispatcher is already gone (at exit).
    ~KvIConfigChangeNotificationClient() override;

    KvIConfigChangeNotificationClient(const KvIConfigChangeNotificationClient&) = delete;
    KvIConfigChangeNotificationClient& operator=(const KvIConfigChangeNotificationClient&) = delete;
};
} // namespace KV::Config
