#pragma once

#include "Exceptions/SourceLocationInfo.h"

// The application's source location; every part of the application takes and
// stores this type by value.
class KvSourceLocationInfo : public SourceLocationInfo
{
public:
    KvSourceLocationInfo(std::string file, int line, std::string function)
        : SourceLocationInfo(std::move(file), line, std::move(function))
    {
    }
    ~KvSourceLocationInfo() override = default;

    KvSourceLocationInfo(const KvSourceLocationInfo&) = default;
    KvSourceLocationInfo(KvSourceLocationInfo&&) = default;
    KvSourceLocationInfo& operator=(const KvSourceLocationInfo&) = default;
    KvSourceLocationInfo& operator=(KvSourceLocationInfo&&) = default;
};

// The location of the code where the macro stands: full path, line and the
// enclosing function's full signature (trimmed to its qualified name).
#define KV_SOURCE_LOCATION ::KvSourceLocationInfo(__FILE__, __LINE__, __PRETTY_FUNCTION__)
