/*
 * Gives tests a registered change dispatcher and a configuration manager, and takes them down in
 * reverse order. Derived tests reach both through the protected pointers and may rebuild the
 * manager midway.
 */
#pragma once

#include "Infrastructure/ConfigManagement/KvConfigItemChangeNotificationDispatcher.h"
#include "Infrastructure/ConfigManagement/KvConfigManager.h"
#include "InterfaceManagement/InterfaceManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace KV::Test
{
// The dispatcher registered and a configuration manager built, as the
// configuration component does at start-up.
class KvConfigTestFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dispatcher = std::make_unique<KV::Config::KvConfigItemChangeNotificationDispatcher>();
        InterfaceManager().setInterface<KV::Config::KvIConfigItemChangeNotificationDispatcher>(m_dispatcher.get());
        m_manager = std::make_unique<KV::Config::KvConfigManager>();
    }

    void TearDown() override
    {
        // The manager goes while the dispatcher is still registered, and the registration goes
        // before the object it points to.
        m_manager.reset();
        InterfaceManager().removeInterface<KV::Config::KvIConfigItemChangeNotificationDispatcher>();
        m_dispatcher.reset();
    }

    std::unique_ptr<KV::Config::KvConfigItemChangeNotificationDispatcher> m_dispatcher;
    std::unique_ptr<KV::Config::KvConfigManager> m_manager;
};
} // namespace KV::Test
