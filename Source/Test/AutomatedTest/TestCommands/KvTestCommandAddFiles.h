#pragma once

#include "Test/AutomatedTest/TestCommands/KvTestCommand.h"

#include <JuceHeader.h>

namespace KV::Test::AutomatedTest
{
// Adds the files at the end of the current side; the project is then not saved.
// A single file is a list of one.
class KvTestCommandAddFiles : public KvTestCommand<TestCommandId::AddFiles>
{
public:
    void execute(const juce::Array<juce::File>& files);
    void execute(const juce::File& file);
};
} // namespace KV::Test::AutomatedTest
