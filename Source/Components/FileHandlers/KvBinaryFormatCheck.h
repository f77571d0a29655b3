#pragma once

#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"

#include <JuceHeader.h>

#include <cstring>
#include <string>
#include <utility>

// Raises the error of one of the program's binary files: the record is
// registered and thrown, also while the error handler is not running, so a bad
// file is never taken as read or written.
template <KV::ErrorHandling::KvErrorCode_t error_code, class... TValues>
[[noreturn]] void kvRaiseFileFormatError(const KvSourceLocationInfo& location, TValues&&... values)
{
    KV::ErrorHandling::KvConditionVerifier<error_code> verifier(std::forward<TValues>(values)...);
    verifier.verify(location, false);
    verifier.throwError();
    throw KV::ErrorHandling::KvError(std::string(), verifier.getErrorData());
}

template <KV::ErrorHandling::KvErrorCode_t error_code, class... TValues>
void kvCheckFileFormat(bool condition, const KvSourceLocationInfo& location, TValues&&... values)
{
    if (!condition)
        kvRaiseFileFormatError<error_code>(location, std::forward<TValues>(values)...);
}

// A file format version from its configuration item (14 analysis cache, 15
// groove file), or the item's default when no configuration is registered.
template <int item_number>
unsigned int kvFileFormatVersion(unsigned int default_version)
{
    const auto* item = KV::Config::findConfigItem<item_number>();
    return item != nullptr ? item->get() : default_version;
}

// Reads the 4-byte magic and the 32-bit version at the stream's position and
// checks them: File::InvalidFormat for another magic, File::VersionMismatch
// for a version other than the configured one (both values read first).
template <int item_number>
void kvReadMagicAndVersion(juce::InputStream& stream, const char (&magic)[5], unsigned int default_version,
                           const std::string& filename)
{
    using namespace KV::ErrorHandling;
    char read_magic[4] = {};
    stream.read(read_magic, 4);
    const auto version = static_cast<unsigned int>(stream.readInt());
    kvCheckFileFormat<ErrorCode::File::InvalidFormat>(std::memcmp(read_magic, magic, 4) == 0, KV_SOURCE_LOCATION,
                                                      filename);
    const unsigned int expected = kvFileFormatVersion<item_number>(default_version);
    kvCheckFileFormat<ErrorCode::File::VersionMismatch>(version == expected, KV_SOURCE_LOCATION, filename, expected,
                                                        version);
}
