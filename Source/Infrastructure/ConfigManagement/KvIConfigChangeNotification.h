#pragma once

#include "Infrastructure/ConfigManagement/KvConfigItemBase.h"

namespace KV::Config
{
// Base of everything that passes a configuration item change on.
class KvIConfigChangeNotification
{
public:
    virtual ~KvIConfigChangeNotification() = default;
    virtual void configItemChanged(int number, KvConfigItemBase* item) = 0;
};
} // namespace KV::Config
