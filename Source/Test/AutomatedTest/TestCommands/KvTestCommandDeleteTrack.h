#pragma once

#include "Test/AutomatedTest/TestCommands/KvTestCommand.h"

namespace KV::Test::AutomatedTest
{
// Selects the track in the tracks view, then removes it; the project is then
// not saved.
class KvTestCommandDeleteTrack : public KvTestCommand<TestCommandId::DeleteTrack>
{
public:
    void execute(int side, int track);
};
} // namespace KV::Test::AutomatedTest
