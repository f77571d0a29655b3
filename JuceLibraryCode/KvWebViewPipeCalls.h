#pragma once

// Included first by the framework's extra GUI module only: its pipe() calls
// go to kv_web_view_pipe (JuceLibraryCode/KvWebViewPipes.h). A call-style
// macro leaves the framework's members named pipe alone.
extern "C" int kv_web_view_pipe(int* fds) noexcept;

#define pipe(fds) kv_web_view_pipe(fds)
