#pragma once

#include <gtest/gtest.h>

#include "Support/UI/KvModalLockGuard.h"
#include "Support/UI/KvRunningComponents.h"

namespace KV::Test
{
// Fixture of the user-interface tests: the real components with the
// application's look and feel, and the project-data lock guard.
class KvUITest : public ::testing::Test
{
protected:
    KvRunningComponents m_components;
    KvModalLockGuard m_lock_guard;
};
} // namespace KV::Test
