#pragma once

#include <dlfcn.h>
#include <link.h>

#include <string>

namespace KV::Main
{
// Mesa unloads its GL driver when the display closes; kept mapped, the few
// records it never frees can be named in a leak report (and let through in
// the sanitizer builds) instead of standing there as an unknown module.
inline void keepGLDriverMapped()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*)
        {
            const std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (path.find("_dri.so") != std::string::npos)
                dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
} // namespace KV::Main
