/*
 * Checks the records that the error factory makes: their kind, code, texts, ids and printed
 * report. A table holds one row per error code with the expected strings and a function that makes
 * the record, and one test walks that table while the others look at single records. The fixture
 * supplies the translations and collects the expressions of failed checks, which the tests compare
 * with what they expect, often with an empty list. Ids come from a counter shared by the whole
 * process, so the tests compare ids with each other and not with fixed numbers.
 */
#include <gtest/gtest.h>

#include "Source/Components/TextTranslationHandler/KvScopedTranslationService.h"

#include <algorithm>
#include <any>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Components/TextTranslationHandler/KvComponent_TextTranslationHandler.h"
#include "Components/TextTranslationHandler/KvITextTranslationHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorFactory.h"
#include "Support/KvFailedChecks.h"
#include "Utilities/KvTemporaryAssertionModeChanger.h"

namespace
{
using namespace KV::ErrorHandling;
using KV::Resources::KvITextTranslationHandler;

// Cuts at each newline and keeps empty pieces, so the result has one entry more than the text has
// newlines. "a\nb" gives "a" and "b", "a\n" gives "a" and an empty string, and an empty text gives
// one empty string.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;)
    {
        const auto end = text.find('\n', start);
        // Without a further newline the piece runs to the end of the text. The npos case is split
        // off because end - start would otherwise be a meaningless length.
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        // Steps over the newline itself. If it was the last character, start equals the text's
        // size, which find and substr both accept, and the last piece is empty.
        start = end + 1;
    }
}

// Records are made with the English table in effect; failed checks are
// written down instead of acted on.
class KvErrorRecordsTest : public ::testing::Test
{
protected:
    // Held as a member so that the translations are in place before a test body makes its first
    // record. One test releases it early to see the fallback texts.
    KV::Test::KvScopedTranslationService m_translation;
    // Expressions of failed checks in the order they occurred. Tests that expect none end by
    // asserting that it is empty.
    std::vector<std::string> m_failed_checks;
    // Declared after m_failed_checks on purpose: the handler writes into that vector through this,
    // and members are destroyed in reverse order, so the handler's owner goes first and the vector
    // outlives it.
    KV::Util::KvTemporaryAssertionModeChanger m_record_checks{
        [this](KvSourceLocationInfo, const char* expression) { m_failed_checks.emplace_back(expression); }};
};

// One row of the table: the code, the strings its record must give back, and the way to make that
// record. Keeping make as a function means that building the table creates no records and uses up
// no ids.
struct CodeCase
{
    KvErrorCode_t code;
    // Bare class name without namespace, because the test compares it with the tail of the type's
    // mangled name.
    std::string kind;
    std::string code_text;
    std::string text_id;
    // Each value appears as its name, a colon, the value and "; ", with the trailing blank
    // included. A record without values gives an empty string.
    std::string values_text;
    std::string public_text;
    // Returns the base pointer type, so rows of different kinds fit one signature and the test has
    // to look up the concrete kind at run time.
    std::function<KvErrorData_Base::Ptr()> make;
};

// A macro is needed because the code is a template argument of createErrorData and so must be a
// compile-time constant, which a field of the row could not supply. The arguments after
// public_text go to the factory unchanged; __VA_OPT__ drops the comma when there are none, as for
// AudioTooManyChannels. The lambda copies what it captures, so a row may use locals of allCodes
// after that function has returned.
#define KV_CODE_CASE(code, kind, code_text, text_id, values_text, public_text, ...)                               \
    CodeCase                                                                                                     \
    {                                                                                                            \
        code, kind, code_text, text_id, values_text, public_text,                                                \
            [=] { return KvErrorFactory::createErrorData<code>(KV_SOURCE_LOCATION __VA_OPT__(, ) __VA_ARGS__); } \
    }

// Public text shared by the rows of the Exception and Internal groups, whose details show up only
// in the values. It is compared exactly, so the blanks before the line breaks count.
const std::string internal_error =
    "An internal error has occurred. \n\nA proper functioning of Kelvane cannot be guaranteed.\nIt is highly "
    "recommended to save your work and restart the application. \n\nIf this happens regularily, please contact the "
    "support.";
const std::string internal_id = "TextIdErrorGenericInternalError";
// Rates in the public texts are expected in the form JUCE gives a double, so they are built with
// the same conversion instead of being typed out. The values text uses another form, the literal
// 48000 in the rows below.
const std::string r48 = juce::String(48000.0).toStdString();
const std::string r44 = juce::String(44100.0).toStdString();

// Builds the table anew on each call. The factory arguments of a row stand in the order the kind
// takes them: for VersionMismatch these are the file name, 200 and 110, which must come back as
// "Filename:take 1.wav; VersionExpected:200; VersionGot:110; ". Strings are matched exactly,
// trailing blanks included. A new error code needs a row here and a higher count in the test that
// walks the table.
std::vector<CodeCase> allCodes()
{
    using namespace ErrorCode;
    // File name shared by the File rows that take one. Its blank shows that names pass into the
    // texts unaltered.
    const std::string f = "take 1.wav";
    return {
        KV_CODE_CASE(Exception::KvException, "KvErrorData_KvException", "ErrorCode::Exception::KvException", internal_id,
                     "Description:; ", internal_error, std::any(KvException("held"))),
        KV_CODE_CASE(Exception::Assert, "KvErrorData_Assert", "ErrorCode::Exception::Assert", internal_id,
                     "Description:Assert in X; ", internal_error, std::string("Assert in X")),
        KV_CODE_CASE(Exception::BoostException, "KvErrorData_BoostException", "ErrorCode::Exception::BoostException",
                     internal_id, "Description:d; ", internal_error, std::string("d")),
        KV_CODE_CASE(Exception::StdException, "KvErrorData_StdException", "ErrorCode::Exception::StdException",
                     internal_id, "Description:; ", internal_error, std::any(std::exception())),
        KV_CODE_CASE(Exception::OrliskException, "KvErrorData_OrliskException",
                     "ErrorCode::Exception::OrliskException", internal_id, "Description:d; ", internal_error,
                     std::string("d")),
        KV_CODE_CASE(Exception::Unknown, "KvErrorData_UnknownException", "ErrorCode::Exception::Unknown", internal_id,
                     "Description:Unknown exception type; ", internal_error, std::string("Unknown exception type")),
        KV_CODE_CASE(ErrorCode::File::NotFound, "KvErrorData_FileNotFound", "ErrorCode::File::NotFound", "TextIdErrorFileNotFound",
                     "Filename:take 1.wav; ", "File not found: take 1.wav", f),
        KV_CODE_CASE(ErrorCode::File::Corrupt, "KvErrorData_FileCorrupt", "ErrorCode::File::Corrupt", "TextIdErrorFileCorrupt",
                     "Filename:take 1.wav; ", "File appears to be corrupt: take 1.wav", f),
        KV_CODE_CASE(ErrorCode::File::Open, "KvErrorData_FileOpen", "ErrorCode::File::Open", "TextIdErrorFileOpen",
                     "Filename:take 1.wav; ", "File opening error: take 1.wav", f),
        KV_CODE_CASE(ErrorCode::File::Write, "KvErrorData_FileWrite", "ErrorCode::File::Write", "TextIdErrorFileWrite",
                     "Filename:take 1.wav; ", "Error writing file: take 1.wav", f),
        KV_CODE_CASE(ErrorCode::File::Delete, "KvErrorData_FileDelete", "ErrorCode::File::Delete", "TextIdErrorFileDelete",
                     "Filename:take 1.wav; ", "Error deleting file: : take 1.wav", f),
        KV_CODE_CASE(ErrorCode::File::InvalidFormat, "KvErrorData_InvalidFormat", "ErrorCode::File::InvalidFormat",
                     "TextIdErrorFileInvalidFormat", "Filename:take 1.wav; ", "Invalid file format : take 1.wav", f),
        // The format reaches the report only.
        KV_CODE_CASE(ErrorCode::File::FormatNotSupported, "KvErrorData_FormatNotSupported", "ErrorCode::File::FormatNotSupported",
                     "TextIdErrorFileUnsupportedFormat", "UnsupportedFormat:ogg; ", "Unsupported file format.",
                     std::string("ogg")),
        KV_CODE_CASE(ErrorCode::File::VersionMismatch, "KvErrorData_VersionMismatch", "ErrorCode::File::VersionMismatch",
                     "TextIdErrorFileVersionMismatch", "Filename:take 1.wav; VersionExpected:200; VersionGot:110; ",
                     "Version mismatch\nFile : take 1.wav\nVersion expected:200\nVersion got:110", f, 200u, 110u),
        KV_CODE_CASE(ErrorCode::File::AudioFormatUnknown, "KvErrorData_AudioFormatUnknown", "ErrorCode::File::AudioFormatUnknown",
                     "TextIdErrorFileAudioFormatUnknown", "Filename:take 1.wav; ",
                     "Error reading audio file. \nUnknown format. \nFile : take 1.wav", f),
        KV_CODE_CASE(ErrorCode::File::AudioSampleRateNotSupported, "KvErrorData_AudioSampleRateNotSupported",
                     "ErrorCode::File::AudioSampleRateNotSupported", "TextIdErrorFileAudioSampleRateNotSupported",
                     "Filename:take 1.wav; SampleRate:48000; ",
                     "Error reading audio file. Sample rate not supported. \nFile : take 1.wav\nSampleRate:" + r48, f,
                     48000.0),
        // The first rate is the file's, the second the project's.
        KV_CODE_CASE(ErrorCode::File::AudioSampleRateMismatch, "KvErrorData_AudioSampleRateMismatch",
                     "ErrorCode::File::AudioSampleRateMismatch", "TextIdErrorFileAudioSampleRateMismatch",
                     "Filename:take 1.wav; CurrentSampleRate:48000; MismatchSampleRate:44100; ",
                     "Could not add file. File sample rate (" + r48 + " Hz) does not match the project sample rate (" +
                         r44 + " Hz).\nFile : take 1.wav",
                     f, 48000.0, 44100.0),
        KV_CODE_CASE(ErrorCode::File::AudioTooManyChannels, "KvErrorData_AudioTooManyChannels",
                     "ErrorCode::File::AudioTooManyChannels", "TextIdErrorFileAudioTooManyChannels", "",
                     "Error reading audio file. Too many channels."),
        KV_CODE_CASE(Directory::Create, "KvErrorData_DirectoryCreate", "ErrorCode::Directory::Create",
                     "TextIdErrorDirectoryCreate", "Path:/d; ", "Could not create folder: /d", std::string("/d")),
        KV_CODE_CASE(Directory::Delete, "KvErrorData_DirectoryDelete", "ErrorCode::Directory::Delete",
                     "TextIdErrorDirectoryDelete", "Path:/d; ", "Could not delete folder: /d", std::string("/d")),
        // The path fills the variable "filename".
        KV_CODE_CASE(Directory::AccessDenied, "KvErrorData_DirectoryAccessDenied", "ErrorCode::Directory::AccessDenied",
                     "TextIdErrorDirectoryAccessDenied", "Path:/d; ", "Access denied to folder /d", std::string("/d")),
        KV_CODE_CASE(Project::ParsingFailed, "KvErrorData_ProjectDataParsingFailed", "ErrorCode::Project::ParsingFailed",
                     "TextIdErrorProjectParsingProjectFileFailed", "Filename:p.groove; ",
                     "Parsing of project file failed. Not a valid JSON file: p.groove", std::string("p.groove")),
        KV_CODE_CASE(Project::FileVersionNotSupported, "KvErrorData_FileVersionNotSupported",
                     "ErrorCode::Project::FileVersionNotSupported", "TextIdErrorProjectFileVersionNotSupported",
                     "FileVersion:9.9.9; ", "File version not supported ", std::string("9.9.9")),
        KV_CODE_CASE(Project::AudioMemoryExceeded, "KvErrorData_ProjectAudioMemoryExceeded",
                     "ErrorCode::Project::AudioMemoryExceeded", "TextIdErrorProjectAudioMemoryExceeded",
                     "Side:2; Size:40.0 GiB; Limit:16.0 GiB; ",
                     "The tracks up to side 2 hold 40.0 GiB of audio; a project may hold at most 16.0 GiB (half of "
                     "this computer's memory). Remove tracks or shorten them, or open the project on a computer "
                     "with more memory.",
                     std::string("2"), std::string("40.0 GiB"), std::string("16.0 GiB")),
        KV_CODE_CASE(Project::ReadingDefaultProjectFailed, "KvErrorData_ReadingDefaultProjectFailed",
                     "ErrorCode::Project::ReadingDefaultProjectFailed", "TextIdErrorProjectReadingDefaultProjectFailed ",
                     "", "Error reading the default project file "),
        KV_CODE_CASE(Project::TrackLimitExceeded, "KvErrorData_ProjectTrackLimitExceeded",
                     "ErrorCode::Project::TrackLimitExceeded", "TextIdErrorProjectTrackLimitExceeded",
                     "Side:2; Count:1000; Limit:999; ",
                     "Side 2 would hold 1000 tracks; a side holds at most 999. Put some of them on another side or "
                     "remove tracks.",
                     std::string("2"), std::string("1000"), std::string("999")),
        KV_CODE_CASE(Internal::GeneralError, "KvErrorData_GeneralError", "ErrorCode::Internal::GeneralError",
                     internal_id, "", internal_error),
        KV_CODE_CASE(Internal::UndefinedEntity, "KvErrorData_UndefinedEntity", "ErrorCode::Internal::UndefinedEntity",
                     internal_id, "", internal_error),
        KV_CODE_CASE(Internal::Uninitialized, "KvErrorData_NotInitialized", "ErrorCode::Internal::Uninitialized",
                     internal_id, "", internal_error),
        KV_CODE_CASE(Internal::NotImplemented, "KvErrorData_NotImplemented", "ErrorCode::Internal::NotImplemented",
                     internal_id, "", internal_error),
        KV_CODE_CASE(Internal::LogicError, "KvErrorData_LogicError", "ErrorCode::Internal::LogicError", internal_id, "",
                     internal_error),
        KV_CODE_CASE(Internal::TryLockError, "KvErrorData_TryLockError", "ErrorCode::Internal::TryLockError",
                     internal_id, "", internal_error),
        KV_CODE_CASE(Audio::DeviceError, "KvErrorData_AudioDeviceError", "ErrorCode::Audio::DeviceError",
                     "TextIdErrorAudioDevice", "CustomText:no device; ",
                     "The audio device reported an error.\nno device", std::string("no device")),
        KV_CODE_CASE(Network::ServerResponse, "KvErrorData_NetworkServerResponse", "ErrorCode::Network::ServerResponse",
                     "TextIdErrorNetworkServerResponse", "Response:500; ", "Server responded with an error.",
                     std::string("500")),
        KV_CODE_CASE(Processing::LayoutOverrun, "KvErrorData_ProcessingLayoutOverrun",
                     "ErrorCode::Processing::LayoutOverrun", "TextIdErrorProcessingLayoutOverrun",
                     "ExcessPercentage:12.5; Side:B; ",
                     "Disc capacity exhausted. With the current settings, the program exceeds the disc capacity by 12.5 % "
                     "on Side B. To fit the program, shorten the side or split it over more sides, choose a larger record or a narrower groove pitch.",
                     std::string("12.5"), std::string("B")),
        KV_CODE_CASE(Processing::SettingOutOfRange, "KvErrorData_ProcessingSettingOutOfRange",
                     "ErrorCode::Processing::SettingOutOfRange", "TextIdErrorProcessingSettingOutOfRange",
                     "Setting:Pitch; Value:-1 mm; Range:a value above 0 mm; Place:Lead Out; ",
                     "The groove cannot be generated: the setting \"Pitch\" is -1 mm, and the groove can be laid out "
                     "only with a value above 0 mm. Change it in Lead Out, then generate the groove again.",
                     std::string("Pitch"), std::string("-1 mm"), std::string("a value above 0 mm"),
                     std::string("Lead Out")),
        KV_CODE_CASE(Preset::ContainerAddingPresetFailed, "KvErrorData_ContainerAddingPresetFailed",
                     "ErrorCode::Preset::ContainerAddingPresetFailed", "TextIdErrorPresetContainerAddingPresetFailed",
                     "PresetName:Mine; ", "Adding the following preset failed:\n Mine", std::string("Mine")),
        KV_CODE_CASE(Preset::ContainerDeletingPresetFailed, "KvErrorData_ContainerDeletingPresetFailed",
                     "ErrorCode::Preset::ContainerDeletingPresetFailed",
                     "TextIdErrorPresetContainerDeletingPresetFailed", "PresetName:Mine; ",
                     "Deleting the following preset failed:\n Mine", std::string("Mine")),
        KV_CODE_CASE(Preset::FileSavePresetFailed, "KvErrorData_FileSavePresetFailed",
                     "ErrorCode::Preset::FileSavePresetFailed", "TextIdErrorPresetFileSavePresetFailed",
                     "PresetName:Mine; ", "Saving the following preset failed:\n Mine", std::string("Mine")),
        KV_CODE_CASE(Preset::FileLoadPresetFailed, "KvErrorData_FileLoadPresetFailed",
                     "ErrorCode::Preset::FileLoadPresetFailed", "TextIdErrorPresetFileLoadPresetFailed", "",
                     "Loading of at least one preset failed."),
        // Deleting a preset file says deleting, not saving.
        KV_CODE_CASE(Preset::FileDeletePresetFailed, "KvErrorData_FileDeletePresetFailed",
                     "ErrorCode::Preset::FileDeletePresetFailed", "TextIdErrorPresetFileDeletePresetFailed",
                     "PresetName:Mine; ", "Deleting the following preset failed:\n Mine", std::string("Mine")),
        KV_CODE_CASE(Preset::MaxPresetLimitReached, "KvErrorData_MaxPresetLimitReached",
                     "ErrorCode::Preset::MaxPresetLimitReached", "TextIdErrorPresetMaxPresetLimitReached", "",
                     "The maximum number of preset is reached."),
        KV_CODE_CASE(Preset::NoFactoryPresetsFound, "KvErrorData_NoFactoryPresetsFound",
                     "ErrorCode::Preset::NoFactoryPresetsFound", "TextIdErrorPresetNoFactoryPresetsFound", "",
                     "No factory presets found. Installation appears to be broken.\nTry to reinstall Kelvane."),
        KV_CODE_CASE(Preset::OverwritingFactoryPresetNotAllowed, "KvErrorData_OverwritingFactoryPresetNotAllowed",
                     "ErrorCode::Preset::OverwritingFactoryPresetNotAllowed",
                     "TextIdErrorPresetOverwritingFactoryPresetNotAllowed", "",
                     "Factory presets cannot be overwritten. Choose a different name."),
        KV_CODE_CASE(Test::FlowControl_TestsStopped, "KvErrorData_TestsStopped",
                     "ErrorCode::Test::FlowControl_TestsStopped", "not_defined_text_id", "", ""),
        KV_CODE_CASE(Test::AutomatedTestFailed, "KvErrorData_FunctionalityTestFailed",
                     "ErrorCode::Test::AutomatedTestFailed", "not_defined_text_id", "", ""),
    };
}

// True for an empty end as well, since comparing zero characters succeeds.
bool endsWith(const std::string& text, const std::string& end)
{
    // The size test must come first: with a longer end the unsigned subtraction would wrap to a
    // huge position and compare would throw std::out_of_range.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Makes a record from each row and compares what its getters return with the row. Most comparisons
// are EXPECTs, so one wrong string does not hide the other differences in the same row or in later
// rows.
TEST_F(KvErrorRecordsTest, EveryCodeMakesItsKindWithItsTexts)
{
    const auto cases = allCodes();
    // The 43 codes of the original tables, the refusal of audio beyond memory,
    // of more tracks than a side holds and of a setting the groove cannot be
    // laid out with.
    ASSERT_EQ(cases.size(), 46u);
    // Codes met so far, used to find a code listed twice.
    std::set<KvErrorCode_t> codes;
    for (const auto& c : cases)
    {
        // Names the row in the output of a failure, which would otherwise show only the line
        // inside the loop.
        SCOPED_TRACE(c.code_text);
        // insert reports false for a code already present, such as a row copied without changing
        // its code. The count of 46 alone would not notice that.
        EXPECT_TRUE(codes.insert(c.code).second);
        const auto record = c.make();
        // Fatal, unlike the checks after it, because they all dereference the record.
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->getErrorCode(), c.code);
        EXPECT_EQ(record->getErrorCodeText(), c.code_text);
        // Bound to a reference so that typeid gets a plain object expression. For a polymorphic
        // class it then yields the concrete kind and not the base type of the pointer.
        const auto& held = *record;
        // Relies on the Itanium C++ ABI names of GCC and Clang, where a class in a namespace ends
        // with its name's length, the name and a closing E. KvErrorData_Assert has 18 characters,
        // so the tail must be "18KvErrorData_AssertE". The length in front rules out a longer
        // class name that merely ends in the same letters.
        EXPECT_TRUE(endsWith(typeid(held).name(), std::to_string(c.kind.size()) + c.kind + "E")) << typeid(held).name();
        EXPECT_EQ(record->getTextId().toString().toStdString(), c.text_id);
        EXPECT_EQ(record->getValuesText(), c.values_text);
        EXPECT_EQ(record->getPublicText(), c.public_text);
        // The factory leaves this text empty; it is filled later through setAdditionalText, as the
        // report test does.
        EXPECT_TRUE(record->getAdditionalText().empty());
        EXPECT_EQ(record->getFlags(), 3u);
        // The record was made by c.make() on this thread, so the factory must have stored this
        // thread's id.
        EXPECT_EQ(record->getThreadId(), std::this_thread::get_id());
    }
    EXPECT_TRUE(m_failed_checks.empty());
}

// Compares whole reports line by line, so a changed label, its padding or the order of the lines
// makes the test fail.
TEST_F(KvErrorRecordsTest, ReportHasSixLinesOrSevenWithAdditionalText)
{
    // A made-up location keeps the last report line independent of where this test stands in its
    // own source.
    const auto location = KvSourceLocationInfo("/src/Reader.cpp", 42, "KV::Reader::read");
    auto record = KvErrorFactory::createErrorData<ErrorCode::File::Open>(location, std::string("a.wav"));
    // The id depends on how many records the process has made before, so the expected line takes
    // it from the record.
    const auto id = std::to_string(record->getId());

    std::ostringstream thread;
    {
        // The thread id is turned into text with StringConcat, and the expected report line must
        // match that text exactly.
        Orlisk::Lib::Util::StringConcat text;
        text << std::this_thread::get_id();
        thread << text.toString();
    }
    // Index 5 is the location, the last line, and the later insertion depends on that position.
    const std::vector<std::string> six = {"Values : (Filename:a.wav; )",
                                          "ErrorCode       : ErrorCode::File::Open (Code:53)",
                                          "ErrorId         : " + id,
                                          "ThreadId        : " + thread.str(),
                                          "Public text     : File opening error: a.wav",
                                          "Location        : " + location.getText()};
    EXPECT_EQ(splitLines(record->getReport()), six);

    // Changes the same record, so its id, values and location stay as they were and only the extra
    // line may differ.
    record->setAdditionalText("while reading the header");
    auto seven = six;
    // Inserting before index 5 puts the new line between the public text at index 4 and the
    // location, which moves to index 6.
    seven.insert(seven.begin() + 5, "Additional text : while reading the header");
    EXPECT_EQ(splitLines(record->getReport()), seven);

    // A kind without values, and one without public text.
    const auto bare = KvErrorFactory::createErrorData<ErrorCode::Test::AutomatedTestFailed>(location);
    // Six lines are expected even with nothing to show: an empty value list keeps its parentheses
    // and an empty public text keeps its label with the trailing blank.
    const auto lines = splitLines(bare->getReport());
    // Fatal because the next checks index into the vector, which would be undefined behaviour with
    // too few lines.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Values : ()");
    EXPECT_EQ(lines[4], "Public text     : ");
    EXPECT_TRUE(m_failed_checks.empty());
}

// Covers the id counter first on one thread and then with several threads drawing from it
// together. No other record may be made in the process meanwhile, or the comparisons with
// neighbouring ids fail.
TEST_F(KvErrorRecordsTest, IdsAreUniqueAndConsecutive)
{
    const auto first = KvErrorFactory::createErrorData<ErrorCode::Internal::LogicError>(KV_SOURCE_LOCATION);
    const auto second = KvErrorFactory::createErrorData<ErrorCode::Internal::LogicError>(KV_SOURCE_LOCATION);
    // Only a lower bound, because tests that ran earlier in the same process may already have used
    // ids.
    EXPECT_GE(first->getId(), 1);
    EXPECT_EQ(second->getId(), first->getId() + 1);
    EXPECT_EQ(KvErrorFactory::getLastErrorId(), second->getId());

    // Eight threads with 250 records each make 2000 ids, enough for the threads to overlap. Being
    // constexpr, per_thread can be read in the lambda without a capture.
    constexpr int threads = 8;
    constexpr int per_thread = 250;
    std::vector<std::future<std::vector<int>>> results;
    // std::launch::async forces a thread of its own for each task. A deferred task would run only
    // inside get, one after the other, and its wait_for would never report ready.
    for (int t = 0; t < threads; ++t)
        results.push_back(std::async(std::launch::async, [] {
            std::vector<int> ids;
            for (int i = 0; i < per_thread; ++i)
            {
                const auto record =
                    KvErrorFactory::createErrorData<ErrorCode::File::NotFound>(KV_SOURCE_LOCATION, std::string("x"));
                // Checked inside the task, since only there is the current thread the one that
                // made the record.
                EXPECT_EQ(record->getThreadId(), std::this_thread::get_id());
                // Each task collects into its own vector and hands it over through the future, so
                // the test itself needs no lock.
                ids.push_back(record->getId());
            }
            return ids;
        }));
    // An ordered set, so besides finding duplicates it gives the smallest and the largest id
    // directly through begin and rbegin.
    std::set<int> all;
    for (auto& result : results)
    {
        // Waits with a limit before get, which by itself would block without one. A task still
        // running after 60 seconds counts as a failure.
        ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        for (const int id : result.get())
            EXPECT_TRUE(all.insert(id).second) << "id " << id << " given twice";
    }
    // Duplicates would leave fewer than 2000 entries.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(threads * per_thread));
    // The threads must continue right after the last id drawn above. If second had id 2, the
    // smallest here is 3, and an unbroken run of 2000 would end at 2002.
    EXPECT_EQ(*all.begin(), second->getId() + 1);
    EXPECT_EQ(*all.rbegin(), KvErrorFactory::getLastErrorId());
}

// Setting a code or an id a second time fails a check in both cases, but the outcome differs: the
// code keeps its first value, while the id takes the new one.
TEST_F(KvErrorRecordsTest, CodeAndIdAreSetOnce)
{
    auto record = KvErrorFactory::createErrorData<ErrorCode::Internal::GeneralError>(KV_SOURCE_LOCATION);
    // Kept from before the second setId, so that the changed id can be told from the one the
    // factory gave.
    const int id = record->getId();

    {
        // Given the exact expression of the check that is about to fail. The enclosing block
        // limits it to this one call, so a failure elsewhere is not covered by it.
        const KV::Test::KvExpectedFailedChecks expected("m_error_code == ErrorCode::NotSet");
        record->setErrorCode(ErrorCode::Internal::LogicError);
    }
    // The refused call must leave the factory's code in place, not LogicError.
    EXPECT_EQ(record->getErrorCode(), ErrorCode::Internal::GeneralError);
    {
        const KV::Test::KvExpectedFailedChecks expected("m_id == ErrorIdUndefined");
        record->setId(id + 1000);
    }
    // Here the new value is stored although the check failed.
    EXPECT_EQ(record->getId(), id + 1000);
    // Both failures are listed in the order of the calls, and nothing else may have been recorded,
    // which also shows that the getters in between raised no check.
    EXPECT_EQ(m_failed_checks, (std::vector<std::string>{"m_error_code == ErrorCode::NotSet", "m_id == ErrorIdUndefined"}));

    // A record that never went through the factory.
    m_failed_checks.clear();
    // Built directly, so it has neither code nor id. Reading the code is allowed and gives NotSet,
    // whereas reading the id fails a check and still returns ErrorIdUndefined.
    KvErrorData_GeneralError unset;
    EXPECT_EQ(unset.getErrorCode(), ErrorCode::NotSet);
    {
        // The getId call has to stay inside this block, because it is the read itself that fails
        // the check.
        const KV::Test::KvExpectedFailedChecks expected("m_id != ErrorIdUndefined");
        EXPECT_EQ(unset.getId(), KvErrorData_Base::ErrorIdUndefined);
    }
    EXPECT_EQ(m_failed_checks, std::vector<std::string>{"m_id != ErrorIdUndefined"});
}

// Without a service the public text becomes "Cannot translate : " followed by the text id, and no
// check fails on the way.
TEST_F(KvErrorRecordsTest, WithoutTranslationServiceTheKeyIsShown)
{
    // Must come before the first record is made, so that creating the record and reading its text
    // both happen without the service.
    m_translation.release();
    // Fatal, because with a service still registered the texts below would be real translations
    // and their failures would mislead.
    ASSERT_FALSE(InterfaceManager().hasInterface<KvITextTranslationHandler>());

    const auto plain = KvErrorFactory::createErrorData<ErrorCode::Internal::GeneralError>(KV_SOURCE_LOCATION);
    EXPECT_EQ(plain->getPublicText(), "Cannot translate : TextIdErrorGenericInternalError");

    // A text with variables falls back the same way instead of throwing.
    const auto with_variables =
        KvErrorFactory::createErrorData<ErrorCode::File::NotFound>(KV_SOURCE_LOCATION, std::string("a.wav"));
    // The file name does not appear in the fallback; only the text id does.
    EXPECT_EQ(with_variables->getPublicText(), "Cannot translate : TextIdErrorFileNotFound");
    // Ids keep rising without translations, so the record was numbered as usual.
    EXPECT_GT(with_variables->getId(), plain->getId());

    // A kind whose text id is "not_defined_text_id" shows an empty text and not the fallback, just
    // as it does in the table while the service is present.
    const auto none = KvErrorFactory::createErrorData<ErrorCode::Test::FlowControl_TestsStopped>(KV_SOURCE_LOCATION);
    EXPECT_EQ(none->getPublicText(), "");
    EXPECT_TRUE(m_failed_checks.empty());
}
} // namespace
