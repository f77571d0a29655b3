#pragma once

namespace KV::Main
{
// The program started again as a help window's web process. JUCE waits for
// that process until it has exited normally, and the process reads its
// commands in a loop that never ends once the pipe's writer is gone (100 % of
// a core for ever): a signal ends it normally, and it ends by itself as soon
// as its parent dies or no one can write to its command pipe any more.
class KvWebProcessChild
{
public:
    static bool isWebProcess(int argc, const char* const* argv);
    // Before the framework runs the web process.
    static void prepare(int argc, const char* const* argv);
};
} // namespace KV::Main
