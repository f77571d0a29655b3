#pragma once

// Leaks of the libraries below, not of this program, that a leak check (in
// the sanitizer builds) must let through. Included by exactly one source of
// each program. The web view's libraries (GTK, GLib) are opened at run time;
// their initialisers keep a few bytes that no one frees before the library is
// closed again. The framework's GLX context never frees the visual list it
// asks the X library for, and Mesa's driver keeps a few records of its own
// until the process ends, as fontconfig keeps its configuration.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:_dl_init\nleak:libglib-2.0.so\nleak:XGetVisualInfo\nleak:_dri.so\nleak:libfontconfig.so\n";
}
