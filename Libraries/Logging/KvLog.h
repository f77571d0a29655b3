#pragma once

#include "Logging/LogLevel.h"
#include "Logging/LogModule.h"
#include "Logging/Logger.h"
#include "Logging/LoggerImplEasylogging.h"
#include "Logging/OrliskLogModule.h"
#include "Utilities/StringConcat.h"

// The application's logger and the library's own.
using KvLogger = Orlisk::Lib::Logging::Logger<Orlisk::Lib::Logging::LoggerImplEasylogging, LogModule>;
using OrliskLogger = Orlisk::Lib::Logging::Logger<Orlisk::Lib::Logging::LoggerImplEasylogging, OrliskLogModule>;

// KV_LOG(Trace, Messaging, "Sent message " << id);
// Composes the text in a StringConcat on the stack and logs it. A line its
// level or module filters out is not composed at all: the project-data lock
// alone describes itself several times for each lock, and its module is
// filtered by default.
#define KV_LOG(level, module, ...)                                                                   \
    do                                                                                               \
    {                                                                                                \
        if (::KvLogger::isFiltered(static_cast<int>(::Orlisk::Lib::Logging::LogLevel::level),        \
                                   static_cast<int>(::LogModule::module)))                           \
            break;                                                                                   \
        ::Orlisk::Lib::Util::StringConcat kv_log_text;                                               \
        kv_log_text << __VA_ARGS__;                                                                  \
        ::KvLogger::log(::Orlisk::Lib::Logging::LogLevel::level, ::LogModule::module, kv_log_text);  \
    } while (false)

// The same for the library's own logger (module General or Function).
#define ORLISK_LOG(level, module, ...)                                                              \
    do                                                                                               \
    {                                                                                                \
        if (::OrliskLogger::isFiltered(static_cast<int>(::Orlisk::Lib::Logging::LogLevel::level),    \
                                       static_cast<int>(::OrliskLogModule::module)))                 \
            break;                                                                                   \
        ::Orlisk::Lib::Util::StringConcat kv_log_text;                                               \
        kv_log_text << __VA_ARGS__;                                                                  \
        ::OrliskLogger::log(::Orlisk::Lib::Logging::LogLevel::level, ::OrliskLogModule::module,      \
                            kv_log_text);                                                            \
    } while (false)
