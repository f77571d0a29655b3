#pragma once

#include "Test/AutomatedTest/TestCommands/KvTestCommand.h"

namespace KV::Test::AutomatedTest
{
// Moves the first track of side 0 once per track to a random place, the
// target sides cycling from a random one (process-wide rand()). Expects every
// track on side 0 at the start.
class KvTestCommandShuffleTracks : public KvTestCommand<TestCommandId::MoveTracks>
{
public:
    void execute();
};
} // namespace KV::Test::AutomatedTest
