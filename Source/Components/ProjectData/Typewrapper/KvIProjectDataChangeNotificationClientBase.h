#pragma once

#include <string>

#include "Components/ProjectData/Typewrapper/KvIProjectDataChangeNotification.h"
#include "Components/ProjectData/Typewrapper/KvNotificationProfile.h"

namespace KV::Data
{
// The non-template base of every change-notification client.
class KvIProjectDataChangeNotificationClientBase : public KvIProjectDataChangeNotification
{
public:
    ~KvIProjectDataChangeNotificationClientBase() override = default;

    // A new list of the client's registration entries on every call.
    virtual KvNotificationProfile::EntryList getNotificationRegistrations() = 0;
    virtual std::string getClientName() const = 0;
};
} // namespace KV::Data
