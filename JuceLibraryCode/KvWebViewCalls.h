#pragma once

// Included first by the framework's extra GUI module only: its pipe() calls
// go to kv_web_view_pipe, its poll() call to kv_web_view_poll and its reads
// of descriptors to kv_web_view_read (JuceLibraryCode/KvWebViewPipes.h), its
// execv() call to kv_web_view_exec (JuceLibraryCode/KvWebProcessLaunch.h).
// Call-style macros leave the framework's members of those names alone;
// read() is routed by its count of arguments only (the system's three). The
// system's declarations come first, untouched.
#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

extern "C" int kv_web_view_pipe(int* fds) noexcept;
extern "C" int kv_web_view_poll(pollfd* fds, nfds_t count, int timeout);
extern "C" ssize_t kv_web_view_read(int fd, void* buffer, size_t size) noexcept;
extern "C" int kv_web_view_exec(const char* path, char* const argv[]) noexcept;

#define pipe(fds) kv_web_view_pipe(fds)
#define poll(fds, count, timeout) kv_web_view_poll(fds, count, timeout)
#define execv(path, argv) kv_web_view_exec(path, argv)
#define KV_WEB_VIEW_READ_CALL(a1, a2, a3, a4, a5, a6, call, ...) call
#define read(...) KV_WEB_VIEW_READ_CALL(__VA_ARGS__, read, read, read, kv_web_view_read, read, read, read)(__VA_ARGS__)
