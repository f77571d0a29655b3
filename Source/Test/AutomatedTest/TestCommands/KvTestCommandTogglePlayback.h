#pragma once

#include "Test/AutomatedTest/TestCommands/KvTestCommand.h"

namespace KV::Test::AutomatedTest
{
// Starts or stops playback by the user command once the application is idle.
class KvTestCommandTogglePlayback : public KvTestCommand<TestCommandId::TogglePlayback>
{
public:
    void execute();
};
} // namespace KV::Test::AutomatedTest
