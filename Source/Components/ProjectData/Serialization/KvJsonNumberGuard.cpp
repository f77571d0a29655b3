#include "Components/ProjectData/Serialization/KvJsonNumberGuard.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

namespace KV::Data
{
namespace
{
// Below the smallest double (4.9e-324, and half of it rounds to zero) and
// above the largest (1.8e308), as the power of ten of the leading digit.
constexpr long long SmallestKeptExponent = -324;
constexpr long long LargestKeptExponent = 308;
// How far beyond the text's length an exponent is counted: a leading digit
// lies at most one power of ten per character from the point, so an exponent
// past the length by more than the range of a double decides the range alone,
// whatever its remaining digits are.
constexpr long long ExponentMargin = 1000;

bool isDigit(char character)
{
    return character >= '0' && character <= '9';
}

// A number whose leading digit lies at 10^308 may still round to infinity
// (1.8e308, anything from halfway between the largest double and 2^1024 on):
// only reading it as a double decides.
bool roundsToInfinity(std::string_view number)
{
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    return error == std::errc::result_out_of_range || std::isinf(value);
}

std::size_t skipDigits(std::string_view text, std::size_t position)
{
    while (position < text.size() && isDigit(text[position]))
        ++position;
    return position;
}

enum class Range
{
    Kept,
    Zero,
    TooBig
};

struct Number
{
    std::size_t end;
    Range range;
};

// The number starting at `start` as JSON's grammar reads it (and the
// archive's parser with it): -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
// A part the grammar does not allow (a point or "e" without digits) ends
// the number before it, so that text stays.
Number readNumber(std::string_view text, std::size_t start)
{
    const long long exponent_cap = static_cast<long long>(text.size()) + ExponentMargin;
    std::size_t position = start;
    if (text[position] == '-')
        ++position;
    if (position >= text.size() || !isDigit(text[position]))
        return {position, Range::Kept};

    const std::size_t integer_start = position;
    position = text[position] == '0' ? position + 1 : skipDigits(text, position);
    const std::size_t integer_digits = position - integer_start;
    const bool integer_zero = text[integer_start] == '0';

    // Without a nonzero digit there is no leading digit; otherwise its power
    // of ten before the exponent.
    bool nonzero = !integer_zero;
    long long leading = nonzero ? static_cast<long long>(integer_digits) - 1 : 0;
    bool fraction_or_exponent = false;

    if (position + 1 < text.size() && text[position] == '.' && isDigit(text[position + 1]))
    {
        const std::size_t end = skipDigits(text, position + 1);
        for (std::size_t index = position + 1; index < end && !nonzero; ++index)
        {
            if (text[index] != '0')
            {
                nonzero = true;
                leading = -static_cast<long long>(index - position);
            }
        }
        position = end;
        fraction_or_exponent = true;
    }

    long long exponent = 0;
    if (position < text.size() && (text[position] == 'e' || text[position] == 'E'))
    {
        std::size_t digits = position + 1;
        const bool negative = digits < text.size() && text[digits] == '-';
        if (digits < text.size() && (text[digits] == '+' || text[digits] == '-'))
            ++digits;
        if (digits < text.size() && isDigit(text[digits]))
        {
            position = skipDigits(text, digits);
            for (std::size_t index = digits; index < position; ++index)
                exponent = std::min(exponent * 10 + (text[index] - '0'), exponent_cap);
            if (negative)
                exponent = -exponent;
            fraction_or_exponent = true;
        }
    }

    if (!nonzero)
        return {position, fraction_or_exponent ? Range::Zero : Range::Kept};
    const long long power = leading + exponent;
    if (power < SmallestKeptExponent)
        return {position, Range::Zero};
    if (power > LargestKeptExponent ||
        (power == LargestKeptExponent && roundsToInfinity(text.substr(start, position - start))))
        return {position, Range::TooBig};
    return {position, Range::Kept};
}
} // namespace

std::string KvJsonNumberGuard::rewrite(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    bool in_string = false;
    std::size_t position = 0;
    while (position < text.size())
    {
        const char character = text[position];
        if (in_string)
        {
            result.push_back(character);
            ++position;
            if (character == '\\' && position < text.size())
                result.push_back(text[position++]);
            else if (character == '"')
                in_string = false;
            continue;
        }
        if (character == '-' || isDigit(character))
        {
            const Number number = readNumber(text, position);
            const bool negative = character == '-';
            switch (number.range)
            {
            case Range::Zero:
                result.append(negative ? "-0.0" : "0.0");
                break;
            case Range::TooBig:
                result.append(negative ? "-1e400" : "1e400");
                break;
            case Range::Kept:
                result.append(text.substr(position, number.end - position));
                break;
            }
            // A number the parser ends there is followed by anything but a
            // point, an "e" or a digit, or the document is malformed there;
            // a space keeps the written number from running into them.
            if (number.range != Range::Kept && number.end < text.size() &&
                (isDigit(text[number.end]) || text[number.end] == '.' || text[number.end] == 'e' ||
                 text[number.end] == 'E'))
                result.push_back(' ');
            position = number.end;
            continue;
        }
        // The archive's parser reads "NaN", "Inf" and "Infinity" as numbers;
        // a document never holds them, so they become a number it refuses.
        // Outside strings no other JSON value starts with these letters.
        if (character == 'N' || character == 'I')
        {
            result.append("1e400");
            while (position < text.size() &&
                   ((text[position] >= 'A' && text[position] <= 'Z') || (text[position] >= 'a' && text[position] <= 'z')))
                ++position;
            continue;
        }
        in_string = character == '"';
        result.push_back(character);
        ++position;
    }
    return result;
}
} // namespace KV::Data
