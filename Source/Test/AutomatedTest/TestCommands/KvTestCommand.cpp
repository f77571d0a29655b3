/*
 * Asks the interface registry for the test factory anew on each call, so nothing is cached here
 * between commands.
 */
#include "Test/AutomatedTest/TestCommands/KvTestCommand.h"

#include "InterfaceManagement/InterfaceManager.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/AutomatedTest/KvIAutomatedTestFactory.h"

namespace KV::Test::AutomatedTest
{
std::shared_ptr<KvAutomatedTestHelper> getSharedTestHelper()
{
    return InterfaceManager().getInterface<KvIAutomatedTestFactory>()->getTestHelper();
}
} // namespace KV::Test::AutomatedTest
