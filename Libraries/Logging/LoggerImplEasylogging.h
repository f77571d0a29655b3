#pragma once

#include <atomic>
#include <string_view>

#include "Logging/LogLevel.h"
#include "Utilities/StringConcat.h"

namespace Orlisk::Lib::Logging
{
// Lays out the message part of a line (thread id, module field, text) and
// writes it to easylogging++'s "default" logger, so every installed dispatch
// callback receives it.
class LoggerImplEasylogging
{
public:
    LoggerImplEasylogging();
    ~LoggerImplEasylogging();

    void Log(LogLevel level, std::string_view module_name, Util::StringConcat& text);

    // The message part without writing it; a level outside 1..6 gives an empty text.
    static std::string formatMessage(std::string_view module_name, Util::StringConcat& text);

    static inline bool m_show_thread = true;

private:
    // Set once static destruction has begun: the sink may already be gone,
    // so late lines (from other statics' destructors) are dropped.
    static inline std::atomic<bool> s_closed{false};
    static void close() noexcept;
};
} // namespace Orlisk::Lib::Logging
