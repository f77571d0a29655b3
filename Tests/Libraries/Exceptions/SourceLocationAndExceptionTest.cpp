/*
 * Checks how a source location trims and prints itself and how exceptions carry that location and
 * are thrown. The location tests run tables of input and expected text through the constructor,
 * which does the trimming, and then through getText(), getShortText() and isEmpty(). The exception
 * tests compare the full description text and capture stderr around the throw functions. The last
 * test covers a handler holder that has no handler.
 */
#include <gtest/gtest.h>

#include "Exceptions/ExceptionHandlerHolder.h"
#include "Exceptions/OrliskException.h"
#include "Utilities/KvSourceLocationInfo.h"

using Orlisk::Lib::Exception::OrliskException;

namespace
{
struct TrimCase
{
    const char* signature;
    const char* trimmed;
};

TEST(SourceLocationInfo, TrimsTheSignatureToTheQualifiedName)
{
    // In the plain rows the name is what stands between the last blank before the parameter list
    // and its opening bracket: "void A::b(int) const" gives "A::b". A pointer's star written
    // against the name stays with it, and a call operator is cut at its first bracket.
    const TrimCase cases[] = {
        {"void A::b(int) const", "A::b"},
        {"f(int a)", "f"},
        {"void X::operator()()", "X::operator"},
        {"bare", "bare"},
        {"Interfaceable *InterfaceManager::getInterface(const std::string &)", "*InterfaceManager::getInterface"},
        {"void InterfaceManager::setInterface(TYPE *) [TYPE = KV::Resources::KvITextTranslationHandler]",
         "InterfaceManager::setInterface"},
        {"void KV::Test::Util::KvTestingCpuUtil::setAllAvailableCpuCores()",
         "KV::Test::Util::KvTestingCpuUtil::setAllAvailableCpuCores"},
        // An anonymous namespace as clang and g++ write it, also around a lambda.
        {"static int (anonymous namespace)::Fixture::failOneCheck(bool &)", "{anonymous}::Fixture::failOneCheck"},
        {"static int {anonymous}::Fixture::failOneCheck(bool&)", "{anonymous}::Fixture::failOneCheck"},
        {"auto (anonymous namespace)::A::f()::(anonymous class)::operator()() const", "{anonymous}::A::f"},
        {"{anonymous}::A::f()::<lambda()>", "{anonymous}::A::f"},
        {"void (anonymous namespace)::B::(anonymous namespace)::g()", "{anonymous}::B::{anonymous}::g"},
    };
    // All rows share one check, so the signature is printed to show which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(SourceLocationInfo("f.cpp", 1, c.signature).m_function, c.trimmed) << c.signature;
}

struct TextCase
{
    const char* file;
    int line;
    const char* long_text;
};

TEST(SourceLocationInfo, LongFormUsesTheFileNameAfterTheLastSeparator)
{
    const TextCase cases[] = {
        {"/src/Libraries/InterfaceManagement/InterfaceManager.cpp", 24, "InterfaceManager.cpp:24 --- fn()"},
        {"C:\\src\\Main.cpp", 3, "Main.cpp:3 --- fn()"},
        {"a/b\\c.cpp", 5, "b\\c.cpp:5 --- fn()"}, // "/" is searched first
        {"plain.cpp", -12, "plain.cpp:-12 --- fn()"},
        {"", 0, ":0 --- fn()"},
    };
    // The constructor cuts "void fn()" to "fn" and getText() adds the brackets, so the parameters
    // of a signature do not show.
    for (const auto& c : cases)
        EXPECT_EQ(SourceLocationInfo(c.file, c.line, "void fn()").getText(), c.long_text) << c.file;

    EXPECT_EQ(SourceLocationInfo("", 0, "").getText(), ":0 --- ()");
    EXPECT_EQ(SourceLocationInfo("x.cpp", 42, "void A::wait(int)").getShortText(), "A::wait():42");
}

TEST(SourceLocationInfo, EmptyWhenPathMissingOrLineZero)
{
    EXPECT_TRUE(SourceLocationInfo("", 7, "f").isEmpty());
    EXPECT_TRUE(SourceLocationInfo("a.cpp", 0, "f").isEmpty());
    // Only zero counts as no line; a negative one is kept.
    EXPECT_FALSE(SourceLocationInfo("a.cpp", -1, "f").isEmpty());
}

TEST(SourceLocationInfo, MacroCapturesThisPlace)
{
    const KvSourceLocationInfo here = KV_SOURCE_LOCATION;
    // Must stay directly below the macro, since the expected line is this one minus one.
    const int line = __LINE__ - 1;
    EXPECT_EQ(here.m_line, line);
    EXPECT_EQ(here.m_file, __FILE__);
    // GoogleTest puts the body of a test into a method named TestBody.
    EXPECT_NE(here.m_function.find("TestBody"), std::string::npos);
    EXPECT_EQ(here.m_function.find('('), std::string::npos);
}

TEST(OrliskException, ToStringJoinsDescriptionAndLocationWithoutBlank)
{
    try
    {
        throw OrliskException("Interface not found: 18KvIAudioController",
                              SourceLocationInfo("/x/InterfaceManager.cpp", 24,
                                                 "Interfaceable *InterfaceManager::getInterface(const std::string &)"));
    }
    catch (const OrliskException& e)
    {
        EXPECT_EQ(e.toString(), "Exception. Description: Interface not found: 18KvIAudioController, "
                                "LocationInterfaceManager.cpp:24 --- *InterfaceManager::getInterface()");
        // The default text differs between standard libraries, so it is taken from a fresh
        // std::exception.
        EXPECT_STREQ(e.what(), std::exception().what()); // the standard text, not the description
        EXPECT_EQ(e.getDescriptionRef(), "Interface not found: 18KvIAudioController");
        EXPECT_EQ(e.getLocationRef().m_line, 24);
    }
}

TEST(OrliskException, ThrowFunctionsWriteALineThenThrowACopy)
{
    const OrliskException original("broken", SourceLocationInfo("a.cpp", 1, "f"));
    testing::internal::CaptureStderr();
    EXPECT_THROW(Orlisk::Lib::Exception::throwException(original), OrliskException);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Throwing exception(OrliskException). Description: broken\n");

    testing::internal::CaptureStderr();
    try
    {
        Orlisk::Lib::Exception::throwException(std::runtime_error("std text"));
    }
    catch (const std::runtime_error&)
    {
        // This handler has to come before the one for std::exception, which would also take a
        // std::runtime_error and hide the difference.
        ADD_FAILURE() << "must be thrown as a plain std::exception";
    }
    catch (const std::exception&)
    {
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Throwing exception(std::exception). Description: std text\n");
}

TEST(ExceptionHandlerHolder, EmptyHolderGivesEmptyTextAndIgnoresCalls)
{
    Orlisk::Lib::ExceptionHandling::ExceptionHandlerHolder holder;
    bool called = false;
    // Each lambda would set the flag if the empty holder ran it.
    holder.passToHandlerFirst([&] { called = true; });
    holder.passToHandlerSecond([&] { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(holder.getHandlerText(), "");
}
} // namespace
