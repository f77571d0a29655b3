/*
 * Test fixture that surrounds each test with an empty item-group tree and a registered change
 * dispatcher, and gives tests access to that dispatcher.
 */
#pragma once

#include "Source/Components/ProjectData/Typewrapper/KvInhibitionReset.h"
#include "Components/ProjectData/Typewrapper/KvComponent_ProjectDataChangeNotificationDispatcher.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationDispatcher.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataItemGroupHandler.h"
#include "InterfaceManagement/InterfaceManager.h"

#include <gtest/gtest.h>

namespace KV::Test
{
// Registers a change-notification dispatcher for the test, starts with an
// empty item-group tree and leaves propagation enabled.
class KvProjectDataTestEnvironment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KV::Data::KvProjectDataItemGroupHandler::getInstance().clear();
        m_component.create();
    }

    // The group tree and the inhibitions are application-wide and would otherwise carry over into
    // the next test in the same process.
    void TearDown() override
    {
        m_component.destroy();
        KV::Test::endApplicationWideInhibitions();
        KV::Data::KvProjectDataItemGroupHandler::getInstance().clear();
    }

    // Use it only between SetUp and TearDown, while the interface is registered. The cast is
    // unchecked and relies on the registered object being this concrete dispatcher type.
    static KV::Data::KvProjectDataChangeNotificationDispatcher& dispatcher()
    {
        return *static_cast<KV::Data::KvProjectDataChangeNotificationDispatcher*>(
            InterfaceManager().getInterface<KV::Data::KvIProjectDataChangeNotificationDispatcher>());
    }

private:
    KV::Lifecycle::KvComponent_ProjectDataChangeNotificationDispatcher m_component;
};
} // namespace KV::Test
