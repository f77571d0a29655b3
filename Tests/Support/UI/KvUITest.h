#pragma once

#include <gtest/gtest.h>

#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvModalLockGuard.h"
#include "Support/UI/KvRunningComponents.h"

namespace KV::Test
{
// Fixture of the user-interface tests: the real components with the
// application's look and feel, and the project-data lock guard.
class KvUITest : public ::testing::Test
{
protected:
    // An alert nobody answered is a fault of the test's run (an error the
    // test did not expect, or one it did not look at), and would hold the
    // keyboard focus through the next tests: it fails the test and is closed.
    ~KvUITest() override
    {
        for (const auto& message : closeAlertsLeftOpen())
            if (m_fail_on_alerts_left_open)
                ADD_FAILURE() << "an alert was left open: " << message;
    }

    bool m_fail_on_alerts_left_open = true;

    KvRunningComponents m_components;
    KvModalLockGuard m_lock_guard;
};
} // namespace KV::Test
