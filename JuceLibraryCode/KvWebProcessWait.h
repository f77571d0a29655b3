#pragma once

#include <sys/types.h>

// The framework's web view waits for its web process in a loop that ends only
// once the process has exited normally: a process ended by a signal (SIGKILL,
// or any signal it cannot handle) kept that loop, and the window with it,
// going for ever, and a stopped process kept its blocking wait from ending.
// The framework's module is compiled with its waitpid calls routed here:
//  - a process ended by a signal is reported as exited with 128 + the signal;
//  - a process that is already gone is reported as exited (nothing to wait for);
//  - a blocking wait is bounded: a process that has not ended a while after
//    the SIGTERM it was sent (a stopped one holds it) is killed, and reported
//    as exited when even that has not ended it; a thread of its own then
//    reaps it once it ends.
extern "C" pid_t kv_wait_for_web_process(pid_t pid, int* status, int options);
