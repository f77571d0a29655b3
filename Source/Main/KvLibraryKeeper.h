#pragma once

#include <dlfcn.h>
#include <link.h>

#include <array>
#include <string>
#include <string_view>

namespace KV::Main
{
// Called at shut-down, before the framework lets its libraries go. Mesa
// unloads its GL driver when the display closes; kept mapped, the few
// records it never frees can be named in a leak report (and let through in
// the sanitizer builds) instead of standing there as an unknown module. The
// framework closes the web engine and the toolkit it opened for a web view;
// the engine's threads wait on inside its script library and, unmapped
// under them, crashed the program as it quit.
inline void keepLibrariesMapped()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*)
        {
            static constexpr std::array<std::string_view, 3> kept{"_dri.so", "/libwebkit2gtk-", "/libgtk-3.so"};
            const std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
            for (const auto part : kept)
                if (path.find(part) != std::string::npos)
                    dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
} // namespace KV::Main
