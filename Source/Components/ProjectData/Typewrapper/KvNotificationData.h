#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Components/ProjectData/Typewrapper/ItemGroupId.h"
#include "Components/ProjectData/Typewrapper/ItemId.h"
#include "Components/ProjectData/Typewrapper/KvNotificationAction.h"
#include "Components/ProjectData/Typewrapper/KvNotificationDomain.h"
#include "Components/ProjectData/Typewrapper/OrliskChangeTypes.h"

namespace KV::Data
{
// One reported change of project data: what changed (in the kinds), why, and
// in which context. Created with shared ownership, never changed afterwards,
// so it may be read on several threads.
class KvNotificationData
{
public:
    using Ptr = std::shared_ptr<KvNotificationData>;
    using ChangeSource = Orlisk::Typewrapper::ChangeSource;
    using ChangeOptions = Orlisk::Typewrapper::ChangeOptions;

    virtual ~KvNotificationData() = default;

    KvNotificationData(const KvNotificationData&) = delete;
    KvNotificationData& operator=(const KvNotificationData&) = delete;

    virtual std::string getDescription() const;
    virtual bool containsItem(ItemId item) const = 0;
    virtual bool containsAnyItem(const std::vector<ItemId>& items) const;
    virtual bool isInGroup(ItemGroupId group) const = 0;

    std::int32_t getKind() const noexcept { return m_kind; }
    ChangeSource getSource() const noexcept { return m_source; }
    ChangeOptions getOptions() const noexcept { return m_options; }
    KvNotificationAction getAction() const noexcept { return m_action; }
    KvNotificationDomain getDomain() const noexcept { return m_domain; }

    // Asks clients to report a notification that none of their handled items
    // matched; false when made. Only a sender sets it, before dispatching.
    bool getReportUnhandled() const noexcept { return m_report_unhandled; }
    void setReportUnhandled(bool report) noexcept { m_report_unhandled = report; }

    // The notification as one of its kinds; reports a failed assertion and
    // returns an empty pointer when it is of another kind.
    template <class T>
    static std::shared_ptr<T> castTo(const Ptr& notification);

protected:
    // Stamps the calling thread's current action and its domain.
    KvNotificationData(std::int32_t kind, ChangeSource source, ChangeOptions options);

private:
    static void reportFailedCast();

    std::int32_t m_kind;
    ChangeSource m_source;
    ChangeOptions m_options;
    KvNotificationAction m_action;
    KvNotificationDomain m_domain;
    bool m_report_unhandled = false;
};

template <class T>
std::shared_ptr<T> KvNotificationData::castTo(const Ptr& notification)
{
    auto casted_ptr = std::dynamic_pointer_cast<T>(notification);
    if (!casted_ptr)
        reportFailedCast();
    return casted_ptr;
}

// "Name(number)" of an enumerator for descriptions; names of notification
// actions and domains above 512 are left out, only their number is written.
std::string describeEnumValue(std::string_view name, std::int64_t number);
} // namespace KV::Data
