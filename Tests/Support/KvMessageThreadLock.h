#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"

namespace KV::Test
{
// The project-data lock as the message thread takes it: tried, never waited
// for (a test's main thread is the message thread). Tests take it where no
// worker holds the lock for writing: a busy lock fails the test.
class KvMessageThreadLock
{
public:
    KvMessageThreadLock(KV::ProjectHandling::AccessType access, KvSourceLocationInfo location)
        : m_lock(KV::ProjectHandling::LockFlags::NoLockInConstructor, std::move(location))
    {
        EXPECT_TRUE(m_lock.tryLock(access)) << "the project data is busy";
    }

    KV::ProjectHandling::KvProjectDataAccess getAccess() const { return m_lock.getAccess(); }

private:
    KV::ProjectHandling::KvProjectDataLock m_lock;
};
} // namespace KV::Test
