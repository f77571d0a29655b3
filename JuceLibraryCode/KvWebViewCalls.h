#pragma once

// Included first by the framework's extra GUI module only: its pipe() calls
// go to kv_web_view_pipe (JuceLibraryCode/KvWebViewPipes.h), its poll() call
// to kv_web_view_poll (same place), its execv() call to kv_web_view_exec
// (JuceLibraryCode/KvWebProcessLaunch.h). Call-style macros leave the
// framework's members of those names alone; the system's declarations come
// first, untouched.
#include <poll.h>
#include <unistd.h>

extern "C" int kv_web_view_pipe(int* fds) noexcept;
extern "C" int kv_web_view_poll(pollfd* fds, nfds_t count, int timeout);
extern "C" int kv_web_view_exec(const char* path, char* const argv[]) noexcept;

#define pipe(fds) kv_web_view_pipe(fds)
#define poll(fds, count, timeout) kv_web_view_poll(fds, count, timeout)
#define execv(path, argv) kv_web_view_exec(path, argv)
