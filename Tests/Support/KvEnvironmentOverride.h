#pragma once

#include <JuceHeader.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace KV::Test
{
// Sets an environment variable for its lifetime and puts the old value back.
// Child processes started meanwhile inherit it.
class KvEnvironmentOverride
{
public:
    KvEnvironmentOverride(const char* name, const juce::String& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.toRawUTF8(), 1);
    }
    ~KvEnvironmentOverride()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    KvEnvironmentOverride(const KvEnvironmentOverride&) = delete;
    KvEnvironmentOverride& operator=(const KvEnvironmentOverride&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};
} // namespace KV::Test
