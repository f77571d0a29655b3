#pragma once

// The framework's web view starts its web process with fork() and then, in a
// stand-alone application, runs the program anew; anywhere else it runs the
// web process straight in the forked copy. A forked copy of a program with
// many threads can find a lock that another thread held at the fork (the
// allocator's, the font library's, GLib's) and never start, and the view
// waits for its window on the message thread for ever. Programs that show
// web views count as stand-alone, and the framework's exec goes through
// kv_web_view_exec (KvWebViewCalls.h), which runs the program chosen here:
// the framework would name the shared framework library as the program of a
// test in sanitizer builds.
namespace KV
{
class KvWebProcessLaunch
{
public:
    KvWebProcessLaunch() = delete;

    enum class Program
    {
        // The program the framework names: the application itself.
        Framework,
        // This very program, whose main serves as a web process too.
        ThisOne,
        // None: the web process ends at once and the view stays empty.
        None,
    };

    static void setProgram(Program program) noexcept;
    static Program getProgram() noexcept;
};
} // namespace KV
