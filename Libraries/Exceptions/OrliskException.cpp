/*
 * Builds the exception's printable text and raises errors through two overloads that first write
 * the description to the error stream, so a failure leaves a trace even where a handler drops it.
 */
#include "Exceptions/OrliskException.h"

#include <iostream>

#include "Utilities/StringConcat.h"

namespace Orlisk::Lib::Exception
{
OrliskException::OrliskException(std::string description, SourceLocationInfo location)
    : m_description(std::move(description)), m_location(std::move(location))
{
}

std::string OrliskException::toString() const
{
    Util::StringConcat text;
    text << "Exception. Description: " << m_description << ", Location" << m_location.getText();
    return text.toString();
}

void throwException(const OrliskException& e)
{
    std::cerr << "Throwing exception(OrliskException). Description: " << Util::UpToZero{e.getDescriptionRef()} << "\n";
    // Throws a copy, so the caller may pass a temporary.
    throw e;
}

void throwException(const std::exception& e)
{
    std::cerr << "Throwing exception(std::exception). Description: " << e.what() << "\n";
    throw std::exception(e);
}
} // namespace Orlisk::Lib::Exception
