#pragma once

#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <easylogging++.h>

namespace KV::Test
{
// Collects the message part of every line that reaches easylogging++'s
// dispatch, in order. Console and file output are switched off meanwhile.
class KvTestLogCapture
{
public:
    struct Line
    {
        el::Level level;
        std::string message;
    };

    KvTestLogCapture();
    ~KvTestLogCapture();

    std::vector<Line> lines() const;
    std::vector<std::string> messages() const;
    // Messages that contain the text.
    std::vector<std::string> messagesContaining(const std::string& text) const;
    void clear();

    // The message part as the logger lays it out for the calling thread.
    static std::string expectedPrefix(const std::string& module_field);

private:
    class Callback;
    static void add(el::Level level, std::string message);

    static inline std::mutex s_mutex;
    static inline std::vector<Line> s_lines;
    static inline KvTestLogCapture* s_active = nullptr;
};
} // namespace KV::Test
