#pragma once

#include "Exceptions/OrliskException.h"

namespace KV::Util
{
// Thrown by a failed check in mode ThrowException. It carries no description
// and an empty location: the details are in the report already logged.
class KvAssertionException : public Orlisk::Lib::Exception::OrliskException
{
public:
    KvAssertionException() : OrliskException({}, SourceLocationInfo({}, 0, {})) {}
    KvAssertionException(const KvAssertionException&) = default;
    ~KvAssertionException() override = default;
};
} // namespace KV::Util
