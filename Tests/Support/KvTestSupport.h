#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace KV::Test
{
// Runs the JUCE message loop on the calling (message) thread until the
// predicate holds or the time-out ends. Returns the predicate's last value,
// so a test fails instead of hanging when a message never arrives.
bool pumpMessageLoopUntil(const std::function<bool()>& predicate,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs at every round of the message loop the pumps here make, before the
// round. The window tests' support sets it: once a window has opened the
// framework's display, it has the display events Xlib holds handled as the
// application does (see KvUIInput.cpp). Null: nothing.
using PumpRoundHook = void (*)();
void setPumpRoundHook(PumpRoundHook hook);

// Waits on the calling thread, without running the message loop, until the
// condition holds or the time-out ends; returns the condition's last value.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Delivers whatever is queued on the message loop for the given time.
void pumpMessageLoopFor(std::chrono::milliseconds duration);

// Runs the loop until everything posted before this call has been handled,
// and what those handlers posted in turn, for the given number of rounds: the
// message loop is first in, first out, so a callback posted after them runs
// after them. The barrier for a check that something did not happen. False
// when a round did not end within the time-out.
bool deliverPosted(int rounds = 3, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Ends the test program at once, failing, unless `ended`: for a wait whose
// thread can be neither ended nor joined any more (a fixture's tear-down
// would wait for it), so the test fails instead of hanging.
void exitUnless(bool ended, const char* what);

// Runs the work on a thread of its own and waits for it (without running the
// message loop): for what the program does only off the message thread, such
// as reading a side's data back. An exception of the work is rethrown here;
// work that does not end within the bound stops the test program.
void runOnWorker(const std::function<void()>& work, std::chrono::milliseconds bound = std::chrono::seconds(120));

// Full path of the running test program, for tests that start it again as a
// child. JUCE's "current executable" names the module that holds JUCE, which
// is the shared JUCE library in sanitizer builds.
std::string testProgramPath();

// Runs the current test again in a child process: started through the
// launcher's words when there are any (a program that runs the rest of its
// command line, e.g. in namespaces of its own), with the variables set on
// top of this process's environment. Returns the child's exit code; -1 when
// it could not start, did not end within the time-out (it is killed then) or
// ran no test. The output of a failed rerun goes to the standard error.
int rerunCurrentTest(const std::vector<std::string>& launcher,
                     const std::vector<std::pair<std::string, std::string>>& variables, std::chrono::seconds timeout);
} // namespace KV::Test
