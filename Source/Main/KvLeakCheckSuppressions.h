#pragma once

// Leaks of the libraries below, not of this program, that a leak check (in
// the sanitizer builds) must let through. Included by exactly one source of
// each program. The web view's libraries (GTK, GLib) are opened at run time;
// their initialisers keep a few bytes that no one frees before the library is
// closed again. The framework's GLX context never frees the visual list it
// asks the X library for, and Mesa's driver keeps a few records of its own
// until the process ends, as fontconfig keeps its configuration.
// The D-Bus library (opened with the web view) keeps a buffer reachable only
// from its thread-local storage, which the check does not read (below).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:_dl_init\nleak:libglib-2.0.so\nleak:XGetVisualInfo\nleak:_dri.so\nleak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}

// The leak check reads the thread-local storage of libraries opened at run
// time through records its __tls_get_addr interceptor keeps; with this C
// library such a record can hold a range that is no memory, and the check's
// tracer dies on it at exit (a web process always, a test program now and
// then), failing a program whose work all passed. Without the interceptor
// that storage is not read: what only it holds is let through above.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
