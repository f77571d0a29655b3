/*
 * Builds error records and numbers them. Each createErrorData() overload turns one sort of caught
 * exception into its record class and passes the result to complete(), which fills in what all
 * records share. The id counter is the sole state, and a mutex guards it.
 */
#include "Infrastructure/ErrorHandler/KvErrorFactory.h"

#include <any>

#include <boost/exception/diagnostic_information.hpp>

namespace KV::ErrorHandling
{
int KvErrorFactory::getNextErrorId()
{
    std::lock_guard lock(m_mutex);
    return ++m_counter;
}

int KvErrorFactory::getLastErrorId()
{
    std::lock_guard lock(m_mutex);
    return m_counter;
}

// Expects a fully constructed record, because the translated text depends on the text id its
// constructor has set.
KvErrorData_Base::Ptr KvErrorFactory::complete(KvErrorData_Base::Ptr record, const KvSourceLocationInfo& location,
                                               KvErrorCode_t error_code)
{
    record->setLocation(location);
    record->setErrorCode(error_code);
    record->setPublicText(record->getTranslatedPublicText());
    // Drawn last, so a failure in the steps above uses up no id.
    record->setId(getNextErrorId());
    return record;
}

KvErrorData_Base::Ptr KvErrorFactory::createErrorData(const KvSourceLocationInfo& location,
                                                      const KvException& exception)
{
    // A fresh KvException gives std::any exactly that type, which std::any_cast must match, even
    // if a derived object was passed.
    return complete(std::make_shared<KvErrorData_KvException>(std::any(KvException(exception.getText()))), location,
                    ErrorCode::Exception::KvException);
}

KvErrorData_Base::Ptr KvErrorFactory::createErrorData(const KvSourceLocationInfo&,
                                                      const Orlisk::Lib::Exception::OrliskException& exception)
{
    const auto& thrown_at = exception.getLocationRef();
    return complete(std::make_shared<KvErrorData_OrliskException>(exception.getDescriptionRef()),
                    KvSourceLocationInfo(thrown_at.m_file, thrown_at.m_line, thrown_at.m_function),
                    ErrorCode::Exception::OrliskException);
}

KvErrorData_Base::Ptr KvErrorFactory::createErrorData(const KvSourceLocationInfo& location,
                                                      const std::exception& exception)
{
    // Copying through the base reference would slice the exception anyway, so a plain one is
    // stored and what() is kept separately.
    auto record = std::make_shared<KvErrorData_StdException>(std::any(std::exception()));
    record->setAdditionalText(exception.what());
    return complete(std::move(record), location, ErrorCode::Exception::StdException);
}

KvErrorData_Base::Ptr KvErrorFactory::createErrorData(const KvSourceLocationInfo& location,
                                                      const boost::exception& exception)
{
    return complete(std::make_shared<KvErrorData_BoostException>(boost::diagnostic_information(exception, true)),
                    location, ErrorCode::Exception::BoostException);
}

KvErrorData_Base::Ptr KvErrorFactory::createErrorData(const KvSourceLocationInfo& location, const char* text)
{
    // Building a std::string from a null pointer is undefined, so null becomes an empty
    // description.
    return complete(std::make_shared<KvErrorData_UnknownException>(text != nullptr ? text : ""), location,
                    ErrorCode::Exception::Unknown);
}

KvErrorData_Base::Ptr KvErrorFactory::createErrorData(const KvSourceLocationInfo& location)
{
    return createErrorData(location, "Unknown exception");
}
} // namespace KV::ErrorHandling
