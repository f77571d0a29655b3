/*
 * Checks how KvErrorFactory::createErrorData turns each kind of exception into an error record:
 * standard, library, application, Boost and anything else. Each test passes the same fixed wrapper
 * location first and, where there is one, the exception or a text second, then reads back the code
 * and the texts of the record. A library exception brings its own throw location, which replaces
 * the wrapper's, while a standard exception has none and its record shows the wrapper's.
 */
#include <gtest/gtest.h>

#include "Source/Components/TextTranslationHandler/KvScopedTranslationService.h"

#include <any>
#include <stdexcept>
#include <string>

#include <boost/throw_exception.hpp>

#include "Components/TextTranslationHandler/KvComponent_TextTranslationHandler.h"
#include "Components/TextTranslationHandler/KvITextTranslationHandler.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorFactory.h"

namespace
{
using namespace KV::ErrorHandling;
using Orlisk::Lib::Exception::OrliskException;

const std::string internal_error_start = "An internal error has occurred.";

class KvExceptionRecordsTest : public ::testing::Test
{
protected:
    KV::Test::KvScopedTranslationService m_translation;
    // The file and line differ from those in throwLibraryException(), so a test can tell which of
    // the two locations a record kept.
    const KvSourceLocationInfo m_wrapper{"/src/Wrapper.cpp", 7, "KV::wrap"};
};

[[noreturn]] void throwLibraryException()
{
    throw OrliskException("lost", SourceLocationInfo("/src/Thrower.cpp", 99, "KV::thrower"));
}

TEST_F(KvExceptionRecordsTest, StandardExceptionKeepsItsTextAsAdditionalText)
{
    const std::runtime_error error("disk on fire");
    // The cast gives the argument the static type that a catch (const std::exception&) handler
    // would see, so the choice of overload cannot depend on std::runtime_error.
    const auto record = KvErrorFactory::createErrorData(m_wrapper, static_cast<const std::exception&>(error));
    EXPECT_EQ(record->getErrorCode(), ErrorCode::Exception::StdException);
    EXPECT_EQ(record->getErrorCodeText(), "ErrorCode::Exception::StdException");
    // The description value stays empty for a standard exception; its what() text is expected as
    // additional text instead.
    EXPECT_EQ(record->getValuesText(), "Description:; ");
    EXPECT_EQ(record->getAdditionalText(), "disk on fire");
    EXPECT_NE(record->getReport().find("Additional text : disk on fire\n"), std::string::npos);
    EXPECT_EQ(record->getLocation().getText(), m_wrapper.getText());
    // rfind() with position 0 can match only at the start, so this is a prefix test and the public
    // text may go on after the sentence.
    EXPECT_EQ(record->getPublicText().rfind(internal_error_start, 0), 0u);
}

TEST_F(KvExceptionRecordsTest, LibraryExceptionKeepsWhereItWasThrown)
{
    try
    {
        throwLibraryException();
    }
    catch (const OrliskException& e)
    {
        const auto record = KvErrorFactory::createErrorData(m_wrapper, e);
        EXPECT_EQ(record->getErrorCode(), ErrorCode::Exception::OrliskException);
        EXPECT_EQ(record->getValuesText(), "Description:lost; ");
        EXPECT_EQ(record->getLocation().m_line, 99);
        EXPECT_EQ(record->getLocation().m_file, "/src/Thrower.cpp");
    }
}

TEST_F(KvExceptionRecordsTest, ApplicationExceptionsKeepOnlyTheirText)
{
    const KvError error("failed to load", nullptr);
    const auto record = KvErrorFactory::createErrorData(m_wrapper, error);
    EXPECT_EQ(record->getErrorCode(), ErrorCode::Exception::KvException);
    EXPECT_EQ(record->getErrorCodeText(), "ErrorCode::Exception::KvException");
    EXPECT_EQ(record->getValuesText(), "Description:; ");

    const auto* held = dynamic_cast<const KvErrorData_KvException*>(record.get());
    ASSERT_NE(held, nullptr);
    const auto& value = std::get<0>(held->getValues());
    // The type is compared exactly. It has to be right before the next line, because any_cast to a
    // reference throws std::bad_any_cast for any other type.
    ASSERT_EQ(value.type(), typeid(KvException));
    EXPECT_EQ(std::any_cast<const KvException&>(value).getText(), "failed to load");
}

TEST_F(KvExceptionRecordsTest, BoostExceptionGivesItsDiagnosticText)
{
    try
    {
        // The macro throws an object that derives from boost::exception as well as from
        // std::runtime_error; a plain throw of the same error would not reach the handler below.
        BOOST_THROW_EXCEPTION(std::runtime_error("boost says no"));
    }
    catch (const boost::exception& e)
    {
        const auto record = KvErrorFactory::createErrorData(m_wrapper, e);
        EXPECT_EQ(record->getErrorCode(), ErrorCode::Exception::BoostException);
        EXPECT_EQ(record->getErrorCodeText(), "ErrorCode::Exception::BoostException");
        EXPECT_NE(record->getValuesText().find("boost says no"), std::string::npos) << record->getValuesText();
    }
}

TEST_F(KvExceptionRecordsTest, OtherExceptionsAreDescribedByText)
{
    const auto by_wrapper = KvErrorFactory::createErrorData(m_wrapper, "Unknown exception type");
    EXPECT_EQ(by_wrapper->getErrorCode(), ErrorCode::Exception::Unknown);
    EXPECT_EQ(by_wrapper->getValuesText(), "Description:Unknown exception type; ");

    const auto plain = KvErrorFactory::createErrorData(m_wrapper);
    EXPECT_EQ(plain->getValuesText(), "Description:Unknown exception; ");
    // Ids rise by one with each record, so no other record may be created between the two calls
    // above.
    EXPECT_EQ(plain->getId(), by_wrapper->getId() + 1);
}
} // namespace
