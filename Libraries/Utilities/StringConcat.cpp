/*
 * Builds a text piece by piece: each overload turns its value into bytes and hands them to append,
 * which places them behind the text so far, grows the storage when needed and sets the closing
 * zero. The text starts in the inline array and moves to a heap block once it no longer fits;
 * data() picks whichever is in use. Integers are converted by hand two digits at a time, doubles
 * by snprintf and thread ids through a stream.
 */
#include "Utilities/StringConcat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Orlisk::Lib::Util
{
namespace
{
// The pair for n sits at 2n and 2n + 1, so 42 is read from characters 84 and 85; the 201st
// character is the literal's closing zero.
constexpr char digit_pairs[201] = "00010203040506070809"
                                  "10111213141516171819"
                                  "20212223242526272829"
                                  "30313233343536373839"
                                  "40414243444546474849"
                                  "50515253545556575859"
                                  "60616263646566676869"
                                  "70717273747576777879"
                                  "80818283848586878889"
                                  "90919293949596979899";
}

StringConcat::StringConcat() noexcept
{
    std::memset(m_buffer, 0, sizeof(m_buffer));
}

std::size_t StringConcat::nextCapacity() const noexcept
{
    return m_capacity + std::max<std::size_t>(1024, m_capacity / 5);
}

void StringConcat::grow(std::size_t required_length)
{
    std::size_t new_capacity = nextCapacity();
    // The regular step adds 1024 or a fifth, whichever is more: 1024 becomes 2048, 10240 becomes
    // 12288. A text too long for that gets its own length plus 1024.
    if (new_capacity <= required_length)
        new_capacity = required_length + 1024;

    auto heap = std::make_unique<char[]>(new_capacity);
    // data() still points at the old block here, so the copy must come before the move that frees
    // it.
    std::memcpy(heap.get(), data(), m_length);
    heap[m_length] = '\0';
    m_heap_buffer = std::move(heap);
    m_capacity = new_capacity;
}

StringConcat& StringConcat::append(const void* bytes, std::size_t size)
{
    // Reaching the capacity already counts as full, which keeps one byte for the zero: 1023 bytes
    // fit into 1024, 1024 bytes make it grow.
    if (m_length + size >= m_capacity)
        grow(m_length + size);
    // Fetched only after the possible growth, which replaces the block.
    char* text = data();
    // An empty string_view may carry a null pointer, which memcpy must not get even for zero
    // bytes.
    if (size > 0)
        std::memcpy(text + m_length, bytes, size);
    m_length += size;
    text[m_length] = '\0';
    return *this;
}

StringConcat& StringConcat::operator<<(const char* text)
{
    return append(text, std::strlen(text));
}

StringConcat& StringConcat::operator<<(std::string_view text)
{
    return append(text.data(), text.size());
}

StringConcat& StringConcat::operator<<(const std::string& text)
{
    return append(text.data(), text.size());
}

StringConcat& StringConcat::appendChar(char c)
{
    return append(&c, 1);
}

StringConcat& StringConcat::appendCharacter(char c)
{
    return append(&c, 1);
}

void StringConcat::pushChar(char c)
{
    append(&c, 1);
}

template <class Unsigned>
StringConcat& StringConcat::appendUnsigned(Unsigned value, bool negative)
{
    // For a 32-bit type digits10 is 9, which gives 13 characters; ten digits and a sign need 11.
    char text[2 + std::numeric_limits<Unsigned>::digits10 + 2];
    char* end = text + sizeof(text);
    char* start = end;
    // Fills the array from its end: 12345 writes 45, then 23, and leaves 1, of whose pair "01"
    // only the second digit is used. A value of 0 still writes one digit.
    while (value >= 100)
    {
        const auto pair = static_cast<std::size_t>(value % 100) * 2;
        value /= 100;
        *--start = digit_pairs[pair + 1];
        *--start = digit_pairs[pair];
    }
    const auto pair = static_cast<std::size_t>(value) * 2;
    *--start = digit_pairs[pair + 1];
    if (value >= 10)
        *--start = digit_pairs[pair];
    if (negative)
        *--start = '-';
    return append(start, static_cast<std::size_t>(end - start));
}

StringConcat& StringConcat::operator<<(int value)
{
    // Negate in the unsigned type so that the most negative value survives.
    const bool negative = value < 0;
    auto magnitude = static_cast<unsigned int>(value);
    if (negative)
        magnitude = 0u - magnitude;
    return appendUnsigned(magnitude, negative);
}

StringConcat& StringConcat::operator<<(long value)
{
    const bool negative = value < 0;
    auto magnitude = static_cast<unsigned long>(value);
    if (negative)
        magnitude = 0ul - magnitude;
    return appendUnsigned(magnitude, negative);
}

StringConcat& StringConcat::operator<<(unsigned int value)
{
    return appendUnsigned(value, false);
}

StringConcat& StringConcat::operator<<(unsigned long value)
{
    return appendUnsigned(value, false);
}

StringConcat& StringConcat::operator<<(double value)
{
    char text[128];
    const int written = std::snprintf(text, sizeof(text), "%g", value);
    // snprintf returns the length it wanted, not what it stored, hence the limit to the array
    // without its zero; a negative result is an error and appends nothing.
    if (written > 0)
        append(text, std::min<std::size_t>(static_cast<std::size_t>(written), sizeof(text) - 1));
    return *this;
}

StringConcat& StringConcat::operator<<(std::thread::id id)
{
    std::ostringstream stream;
    stream << id;
    return *this << stream.str();
}

std::string StringConcat::toString() const
{
    return std::string(data());
}
} // namespace Orlisk::Lib::Util
