#pragma once

#include "Test/AutomatedTest/TestCommands/KvTestCommand.h"

namespace KV::Test::AutomatedTest
{
// Asks for a side as often as a project may have sides, so the project
// ends with the most sides allowed; it is then not saved.
class KvTestCommandAddSides : public KvTestCommand<TestCommandId::AddSides>
{
public:
    void execute();
};
} // namespace KV::Test::AutomatedTest
