#pragma once

#include <cstdint>

#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLockTypes.h"

namespace KV::ProjectHandling
{
// The getters every project-data access offers.
class KvProjectDataAccessInterface
{
public:
    virtual ~KvProjectDataAccessInterface() = default;

    virtual std::int64_t getUsedMemorySize() const = 0;
    virtual KV::Data::KvProjectData& getProjectData() const = 0;
    virtual const KV::Data::KvProjectData& getProjectDataConst() const = 0;
    virtual KV::Data::KvProjectSettings& getProjectSettings() const = 0;
    virtual const KV::Data::KvProjectSettings& getProjectSettingsConst() const = 0;
    virtual KV::Data::KvApplicationSettings& getApplicationSettings() const = 0;
    virtual const KV::Data::KvApplicationSettings& getApplicationSettingsConst() const = 0;
};

// The records of the registered project handler, without any lock check.
// Only for code that already holds the project-data lock through a caller.
class KvProjectDataUnlockedAccess : public KvProjectDataAccessInterface
{
public:
    std::int64_t getUsedMemorySize() const override;
    KV::Data::KvProjectData& getProjectData() const override;
    const KV::Data::KvProjectData& getProjectDataConst() const override;
    KV::Data::KvProjectSettings& getProjectSettings() const override;
    const KV::Data::KvProjectSettings& getProjectSettingsConst() const override;
    KV::Data::KvApplicationSettings& getApplicationSettings() const override;
    const KV::Data::KvApplicationSettings& getApplicationSettingsConst() const override;

    // The handler registered as KvIProjectHandler; the registry raises its
    // error when none is registered.
    static KvIProjectHandler* getProjectHandler();

protected:
    // Runs before every getter hands anything out.
    virtual void checkAccess() const {}
};

// What a project-data lock hands out: the project handler's records (the
// getters above and the current side), with a check on every call that the lock is held in a kind that fits (a read
// access needs a read or write lock, a write access a write lock). A
// mismatch is reported as "isLockTypeCorrect()"; the data is handed out all
// the same. A small value: copy it, pass it on, use it only while the lock
// it came from is held.
//
//   KvProjectDataLock lock(LockFlags::AccessRead, KV_SOURCE_LOCATION);
//   const auto access = lock.getAccess();
//   const auto& side = access.getCurrentSideConst();
class KvProjectDataAccess : public KvProjectDataUnlockedAccess
{
public:
    KvProjectDataAccess(AccessType access_type, bool type_check) noexcept
        : m_access_type(access_type), m_type_check(type_check)
    {
    }

    KV::Data::KvSide& getCurrentSide() const;
    const KV::Data::KvSide& getCurrentSideConst() const;
    int getCurrentSideIndex() const;
    // Stores the index limited to the sides there are and returns it.
    int setCurrentSideIndex(int index) const;

    AccessType getAccessType() const noexcept { return m_access_type; }
    bool isTypeCheckOn() const noexcept { return m_type_check; }

    // Reports "isLockTypeCorrect()" when the check is on and the lock is not
    // held in a fitting kind.
    void doTypeCheck() const;
    // The lock is held in this access's kind, or for writing when this is a
    // read access.
    bool isLockTypeCorrect() const;

protected:
    void checkAccess() const override { doTypeCheck(); }

private:
    AccessType m_access_type;
    bool m_type_check;
};
} // namespace KV::ProjectHandling
