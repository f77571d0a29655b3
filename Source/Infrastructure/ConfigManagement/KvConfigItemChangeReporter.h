#pragma once

#include "Infrastructure/ConfigManagement/KvIConfigChangeNotification.h"

namespace KV::Config
{
// Hands a configuration item change to the dispatcher found in the registry.
class KvConfigItemChangeReporter : public KvIConfigChangeNotification
{
public:
    void configItemChanged(int number, KvConfigItemBase* item) override;
};
} // namespace KV::Config
