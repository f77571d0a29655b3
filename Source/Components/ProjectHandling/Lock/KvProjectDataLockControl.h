#pragma once

#include <string>

#include "Utilities/KvSourceLocationInfo.h"

namespace KV::ProjectHandling
{
// Exempts one class from project-data locking: a lock object made in a member
// function of a registered class does not lock (its handle works on a mutex
// that never blocks). The audio controller registers itself, so the audio
// device's thread never waits for the project-data lock.
//
// A control object is a member of the registering class; its owner calls
// addControlItem from its constructor before taking any lock.
class KvProjectDataLockControl
{
public:
    KvProjectDataLockControl() = default;
    ~KvProjectDataLockControl();

    KvProjectDataLockControl(const KvProjectDataLockControl&) = delete;
    KvProjectDataLockControl& operator=(const KvProjectDataLockControl&) = delete;

    void setOwnerTypeName(std::string type_name) { m_owner_type_name = std::move(type_name); }

    // Registers the class of the constructor at `location`.
    void addControlItem(KvSourceLocationInfo location);

    // False when a lock made at `location` must not lock: its function is a
    // member of a registered class. The class is compared whole, so free
    // functions of the same namespace and classes whose names merely contain
    // the registered one still lock.
    static bool isToLock(const KvSourceLocationInfo& location);

    // The class part of a qualified function name: all before its last "::".
    // Empty when the name holds no "::".
    static std::string getClassPart(const std::string& function_name);

private:
    std::string m_owner_type_name;
    bool m_registered = false;
    std::string m_class_part;
};
} // namespace KV::ProjectHandling
