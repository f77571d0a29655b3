/*
 * Turns a line that passed the Logger front end into one easylogging++ record: the level is
 * mapped, the message laid out, and the result written to the "default" logger. A closed flag
 * shared by the whole process, set at exit or on destruction, makes later calls return before they
 * reach the library.
 */
#include "Logging/LoggerImplEasylogging.h"

#include <cstdlib>
#include <sstream>
#include <thread>

#include <easylogging++.h>
#include <fmt/format.h>

namespace Orlisk::Lib::Logging
{
namespace
{
std::optional<el::Level> toEasyloggingLevel(LogLevel level)
{
    switch (level)
    {
        case LogLevel::Debug: return el::Level::Debug;
        case LogLevel::Trace: return el::Level::Trace;
        case LogLevel::Info: return el::Level::Info;
        case LogLevel::Warning: return el::Level::Warning;
        case LogLevel::Error: return el::Level::Error;
        case LogLevel::Fatal: return el::Level::Fatal;
    }
    // A number cast to LogLevel from outside the list ends here, and Log drops the line.
    return std::nullopt;
}
} // namespace

LoggerImplEasylogging::LoggerImplEasylogging()
{
    // Exit handlers and static destructors run in reverse order of registration, so the flag is
    // set before statics completed earlier are destroyed.
    std::atexit(&LoggerImplEasylogging::close);
}

LoggerImplEasylogging::~LoggerImplEasylogging()
{
    close();
}

void LoggerImplEasylogging::close() noexcept
{
    s_closed.store(true);
}

std::string LoggerImplEasylogging::formatMessage(std::string_view module_name, Util::StringConcat& text)
{
    Util::StringConcat line;
    if (m_show_thread)
    {
        std::ostringstream id;
        id << std::this_thread::get_id();
        line << fmt::format("{:>14}", id.str()) << " ";
    }
    // Right-aligned and cut to ten characters, so the texts line up: Clock gets five leading
    // blanks.
    line << "[" << fmt::format("{:>10}", module_name.substr(0, 10)) << "] " << text.toString();
    return line.toString();
}

void LoggerImplEasylogging::Log(LogLevel level, std::string_view module_name, Util::StringConcat& text)
{
    const auto el_level = toEasyloggingLevel(level);
    if (!el_level || s_closed.load())
        return;
    const std::string message = formatMessage(module_name, text);
    el::base::Writer(*el_level, __FILE__, __LINE__, ELPP_FUNC, el::base::DispatchAction::NormalLog)
            .construct(1, "default")
        << message.c_str();
}
} // namespace Orlisk::Lib::Logging
