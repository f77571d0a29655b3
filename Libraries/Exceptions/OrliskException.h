#pragma once

#include <exception>
#include <string>

#include "Exceptions/SourceLocationInfo.h"

namespace Orlisk::Lib::Exception
{
// The library's exception: a description and the place it was raised.
// what() is the standard one; use toString() or the getters for the text.
class OrliskException : public std::exception
{
public:
    OrliskException(std::string description, SourceLocationInfo location);
    OrliskException(const OrliskException&) = default;
    ~OrliskException() override = default;

    const std::string& getDescriptionRef() const noexcept { return m_description; }
    const SourceLocationInfo& getLocationRef() const noexcept { return m_location; }

    // "Exception. Description: <description>, Location<file>:<line> --- <function>()"
    virtual std::string toString() const;

private:
    std::string m_description;
    SourceLocationInfo m_location;
};

// Write one line to the error stream, then throw a copy.
[[noreturn]] void throwException(const OrliskException& e);
[[noreturn]] void throwException(const std::exception& e);
} // namespace Orlisk::Lib::Exception
