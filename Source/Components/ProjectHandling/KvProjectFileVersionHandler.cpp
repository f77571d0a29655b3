/*
 * Reads a project file's JSON and works out which format version it was written in. Parsing
 * answers a refused text with a void value, which the version detection turns into a ParsingFailed
 * error. The version comes from the "ProjectVersion" member where there is one, otherwise from the
 * class version in the root's first member. One static table ties each version to its number and
 * text, and the lookups and most of the comparisons go through it.
 */
#include "Components/ProjectHandling/KvProjectFileVersionHandler.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "Components/ProjectData/Serialization/KvJsonDocumentText.h"
#include "Infrastructure/Common/KvApplicationVersionInfo.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::ProjectHandling
{
namespace
{
using namespace KV::ErrorHandling;
using Version = KvProjectFileVersionHandler::Version;

// Files marked "1.0.0" were written by the first release in the first format.
constexpr const char* FirstReleaseVersionText = "1.0.0";

// The "cereal_class_version" of the root's first member; 0 when there is none.
int classVersionOfFirstMember(const juce::var& root)
{
    auto* object = root.getDynamicObject();
    if (object == nullptr || object->getProperties().isEmpty())
        return 0;
    const juce::var& first = object->getProperties().getValueAt(0);
    static const juce::Identifier class_version_key{"cereal_class_version"};
    // False also when the first member is a plain value and not an object, so such a root ends as
    // 0 too.
    if (!first.hasProperty(class_version_key))
        return 0;
    return static_cast<int>(first[class_version_key]);
}
// Whether the whole part of every number outside the texts fits a signed
// 64-bit integer, gathered digit by digit as JUCE's parser does. Digits
// right after "." or an exponent mark belong to a fraction or an exponent,
// which the parser reads as a floating-point number.
bool wholeNumbersFit(const std::string& text)
{
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    char quote = 0;
    for (std::size_t index = 0; index < text.size(); ++index)
    {
        const char c = text[index];
        if (quote != 0)
        {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // text.
            if (c == '\\')
                ++index;
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'')
        {
            quote = c;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c)))
            continue;
        // Steps over one sign to reach the character that decides: in 1e-5 the digit 5 has "-"
        // before it and "e" before that, so it counts as an exponent.
        std::size_t before = index;
        if (before > 0 && (text[before - 1] == '+' || text[before - 1] == '-'))
            --before;
        const char previous = before > 0 ? text[before - 1] : ' ';
        const bool whole_part = previous != '.' && previous != 'e' && previous != 'E';
        std::int64_t value = 0;
        bool fits = true;
        for (; index < text.size() && std::isdigit(static_cast<unsigned char>(text[index])); ++index)
        {
            const int digit = text[index] - '0';
            // Tested before the multiplication, so value itself never overflows. With
            // 922337203685477580 gathered, a digit 7 gives (limit - 7) / 10 = 922337203685477580
            // and fits, while a digit 8 gives 922337203685477579 and does not. Once false, fits
            // stays false and the loop only runs on to the end of the digits.
            fits = fits && value <= (limit - digit) / 10;
            if (fits)
                value = value * 10 + digit;
        }
        if (whole_part && !fits)
            return false;
        // The inner loop stops one past the last digit; stepping back lets the outer increment
        // land on that character, which may be a quote that opens a text.
        --index;
    }
    return true;
}

// Whether no number of the parsed document is infinite: JUCE's parser reads
// a number beyond the range of a double as infinity. The nesting is already
// limited, so the walk is shallow.
bool allNumbersFinite(const juce::var& value)
{
    if (value.isDouble())
        return std::isfinite(static_cast<double>(value));
    if (const auto* array = value.getArray())
    {
        for (const auto& element : *array)
            if (!allNumbersFinite(element))
                return false;
        return true;
    }
    if (auto* object = value.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
            if (!allNumbersFinite(property.value))
                return false;
    }
    // Whole numbers, texts, booleans and void cannot be infinite and pass.
    return true;
}
} // namespace

juce::var KvProjectFileVersionHandler::parseProjectJson(const juce::File& file)
{
    // Asked before loading, so an oversized file is not read into memory.
    if (file.getSize() > KV::Data::KvJsonDocumentText::MaximumSize)
        return {};
    const juce::String text = file.loadFileAsString();
    // Both checks below work on the raw text because they must come before the parse: an
    // overflowed whole number could not be told from a real one afterwards, and allNumbersFinite
    // recurses once per level, so it relies on the nesting limit.
    const std::string bytes = text.toStdString();
    // JUCE's parser also opens strings with single quotes.
    if (!wholeNumbersFit(bytes) || !KV::Data::KvJsonDocumentText::checkNesting(bytes, "\"'").empty())
        return {};
    juce::var root = juce::JSON::parse(text);
    // The void root of a failed parse passes this test and is returned as it is, so callers see
    // the same void value for each kind of refusal.
    if (!allNumbersFinite(root))
        return {};
    return root;
}

const std::map<Version, KvProjectFileVersionHandler::VersionEntry>& KvProjectFileVersionHandler::versionData()
{
    static const std::map<Version, VersionEntry> data{
        {Version::V1_0_1, {Version::V1_0_1, 101, "1.0.1"}},
        {Version::V1_1_0, {Version::V1_1_0, 110, "1.1.0"}},
        {Version::V200, {Version::V200, 200, "200"}},
    };
    return data;
}

Version KvProjectFileVersionHandler::getProjectFileVersion(const juce::File& file)
{
    // A missing file is answered with Undefined and raises no error, unlike one that exists but
    // cannot be parsed.
    if (!file.existsAsFile())
        return Version::Undefined;

    const juce::var root = parseProjectJson(file);
    const std::string path = file.getFullPathName().toStdString();
    KvConditionVerifier<ErrorCode::Project::ParsingFailed>(CheckAction::SetErrorAndThrow, KV_SOURCE_LOCATION,
                                                           !root.isVoid(), path);
    if (root.isVoid())
        return Version::Undefined; // the error handler is not running

    int number = 0;
    static const juce::Identifier project_version_key{"ProjectVersion"};
    if (root.isObject() && root.hasProperty(project_version_key))
    {
        const juce::var& value = root[project_version_key];
        const juce::String text = value.toString();
        // A text converts by its leading digits, so "1.0.1" becomes 1 and can match only by its
        // text.
        number = static_cast<int>(value);
        // The five tests run in this order.
        if (text == FirstReleaseVersionText)
            return Version::V1_0_1;
        if (text == juce::String(entryOf(Version::V1_0_1).text))
            return Version::V1_0_1;
        if (text == juce::String(entryOf(Version::V1_1_0).text))
            return Version::V1_1_0;
        // The number tests catch values written without dots: 110 and "110" both arrive here, and
        // 200 or "200" at the next test.
        if (number == entryOf(Version::V1_1_0).number)
            return Version::V1_1_0;
        if (number == entryOf(Version::V200).number)
            return Version::V200;
        KvErrorHandler::setErrorAndThrow<ErrorCode::Project::FileVersionNotSupported>(KV_SOURCE_LOCATION,
                                                                                      text.toStdString());
        return Version::Undefined;
    }

    // Reached when the root has no "ProjectVersion", also when it is an array; a root without a
    // class version yields 0, which the check below refuses.
    number = classVersionOfFirstMember(root);
    KvConditionVerifier<ErrorCode::Project::FileVersionNotSupported>(CheckAction::SetErrorAndThrow, KV_SOURCE_LOCATION,
                                                                     number != 0, std::to_string(number));
    return static_cast<Version>(number);
}

bool KvProjectFileVersionHandler::isVersion(int number)
{
    for (const auto& [version, entry] : versionData())
        if (entry.number == number)
            return true;
    return false;
}

void KvProjectFileVersionHandler::checkVersionConsistency()
{
    // The version number this application declares for its project files must have a table entry.
    if (!isVersion(KV::Util::KvApplicationVersionInfo::projectFileVersion))
        KV::Util::KvAssertionControl::checkFailed(KV_SOURCE_LOCATION, "isVersion(KvVersionInfo::projectFileVersion)");
    // A version added to the table without version_num following, or the reverse, breaks this
    // equality.
    KV_ASSERT(version_num == versionData().size());
}

const KvProjectFileVersionHandler::VersionEntry& KvProjectFileVersionHandler::entryOf(Version version)
{
    const auto found = versionData().find(version);
    // Undefined has no entry, so getVersionNumber and getVersionString throw for it; callers that
    // pass on a result of getProjectFileVersion have to rule it out first.
    if (found == versionData().end())
        throw std::out_of_range("map::at:  key not found");
    return found->second;
}

int KvProjectFileVersionHandler::getVersionNumber(Version version)
{
    return entryOf(version).number;
}

std::string KvProjectFileVersionHandler::getVersionString(Version version)
{
    return entryOf(version).text;
}
} // namespace KV::ProjectHandling
