/*
 * Reads the /proc/self/exe link, doubling the buffer from 4096 up to 65536 bytes until the path
 * fits.
 */
#include "Platform/ExecutablePath.h"

#include <unistd.h>

#include <vector>

namespace Orlisk::Lib::Platform
{
std::string getExecutablePath()
{
    std::vector<char> buffer(4096);
    for (;;)
    {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        // readlink cuts silently and adds no terminator, so only a length below the buffer size
        // proves completeness.
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        // Possibly cut: try again with more room.
        if (buffer.size() >= 65536)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}
} // namespace Orlisk::Lib::Platform
