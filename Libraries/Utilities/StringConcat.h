#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

namespace Orlisk::Lib::Util
{
// Writes a text to a stream up to its first zero byte, as C code reading the
// same bytes would see it: stream << UpToZero{text}.
struct UpToZero
{
    const std::string& text;
};

inline std::ostream& operator<<(std::ostream& stream, UpToZero value)
{
    const auto end = value.text.find('\0');
    return stream.write(value.text.data(),
                        static_cast<std::streamsize>(end == std::string::npos ? value.text.size() : end));
}

// A value whose type has no stream operator of its own converts to std::any
// and lands here: appending it writes nothing.
inline std::ostream& operator<<(std::ostream& stream, const std::any&)
{
    return stream;
}

// Composes one text (a log line, an error text) on the stack. Texts of up to
// 1023 bytes stay in the inline buffer, so an ordinary log line allocates
// nothing; numbers are converted without streams.
class StringConcat
{
public:
    static constexpr std::size_t inline_capacity = 1024;

    StringConcat() noexcept;
    ~StringConcat() = default;

    StringConcat(const StringConcat&) = delete;
    StringConcat& operator=(const StringConcat&) = delete;

    StringConcat& append(const void* data, std::size_t size);

    StringConcat& operator<<(const char* text);
    StringConcat& operator<<(std::string_view text);
    StringConcat& operator<<(const std::string& text);

    StringConcat& appendChar(char c);
    StringConcat& appendCharacter(char c);
    void pushChar(char c);

    StringConcat& operator<<(int value);
    StringConcat& operator<<(long value);
    StringConcat& operator<<(unsigned int value);
    StringConcat& operator<<(unsigned long value);
    StringConcat& operator<<(short value) { return *this << static_cast<int>(value); }
    StringConcat& operator<<(long long value) { return *this << static_cast<long>(value); }
    StringConcat& operator<<(unsigned short value) { return *this << static_cast<unsigned int>(value); }
    StringConcat& operator<<(unsigned long long value) { return *this << static_cast<unsigned long>(value); }

    StringConcat& operator<<(double value);
    StringConcat& operator<<(float value) { return *this << static_cast<double>(value); }

    StringConcat& operator<<(std::thread::id id);

    // Every other type goes through its stream operator (bool gives "1"/"0",
    // char its character); a type without one appends nothing.
    template <class T>
    StringConcat& operator<<(const T& value)
    {
        return appendViaStream(value);
    }

    template <class T>
    StringConcat& appendViaStream(const T& value)
    {
        std::stringstream stream;
        stream << value;
        return *this << stream.str();
    }

    // The text up to its first zero byte.
    std::string toString() const;

    const char* c_str() const noexcept { return data(); }
    char* c_str() noexcept { return data(); }
    std::size_t length() const noexcept { return m_length; }
    std::size_t capacity() const noexcept { return m_capacity; }
    bool isOnHeap() const noexcept { return m_heap_buffer != nullptr; }
    bool needsGrowth(std::size_t n) const noexcept { return n + m_length >= m_capacity; }
    std::size_t nextCapacity() const noexcept;
    void grow(std::size_t required_length);

private:
    const char* data() const noexcept { return m_heap_buffer ? m_heap_buffer.get() : m_buffer; }
    char* data() noexcept { return m_heap_buffer ? m_heap_buffer.get() : m_buffer; }

    template <class Unsigned>
    StringConcat& appendUnsigned(Unsigned value, bool negative);

    char m_buffer[inline_capacity];
    std::size_t m_capacity = inline_capacity;
    std::unique_ptr<char[]> m_heap_buffer;
    std::size_t m_length = 0;
};
} // namespace Orlisk::Lib::Util
