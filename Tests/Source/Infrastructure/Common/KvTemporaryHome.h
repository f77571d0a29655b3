#pragma once

#include <JuceHeader.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace KV::Test
{
// A fresh home folder for the test's lifetime: HOME and the XDG base
// variables point into it, and everything is restored and removed after.
class KvTemporaryHome
{
public:
    KvTemporaryHome()
        : m_home(juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("kv_home_" + juce::Uuid().toString(), ""))
    {
        m_home.createDirectory();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        {
            const char* value = std::getenv(name);
            m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        setVariable("HOME", m_home.getFullPathName());
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_CACHE_HOME");
        // The instance lock lives there: a test's program is alone in its home.
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    ~KvTemporaryHome()
    {
        for (const auto& [name, value] : m_saved)
        {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        m_home.setReadOnly(false, true);
        // Not File::deleteRecursively(): the framework takes a socket (the
        // instance socket of a program that was killed) for a folder, cannot
        // remove it and so leaves the whole home behind.
        std::error_code ignored;
        std::filesystem::remove_all(m_home.getFullPathName().toStdString(), ignored);
    }

    KvTemporaryHome(const KvTemporaryHome&) = delete;
    KvTemporaryHome& operator=(const KvTemporaryHome&) = delete;

    static void setVariable(const char* name, const juce::String& value)
    {
        ::setenv(name, value.toRawUTF8(), 1);
    }

    const juce::File& home() const { return m_home; }

private:
    juce::File m_home;
    std::map<std::string, std::optional<std::string>> m_saved;
};
} // namespace KV::Test
