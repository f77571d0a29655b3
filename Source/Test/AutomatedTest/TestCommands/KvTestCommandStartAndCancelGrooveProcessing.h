#pragma once

#include "Test/AutomatedTest/TestCommands/KvTestCommand.h"

namespace KV::Test::AutomatedTest
{
// Starts the groove by the user command and cancels its jobs once they run.
class KvTestCommandStartAndCancelGrooveProcessing : public KvTestCommand<TestCommandId::CancelGenerateGroove>
{
public:
    void execute();
};
} // namespace KV::Test::AutomatedTest
