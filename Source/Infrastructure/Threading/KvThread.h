#pragma once

#include <string>

namespace KV::Threading
{
// Holds the name of an application thread; replaced by the subclass's name
// before the thread starts.
class KvThread
{
public:
    std::string m_name = "KvThread";
};
} // namespace KV::Threading
