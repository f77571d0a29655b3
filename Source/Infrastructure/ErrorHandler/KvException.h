#pragma once

#include <exception>
#include <string>

namespace KV::ErrorHandling
{
// The application's own exception: a text and nothing else. It is never
// thrown by itself; KvError and KvRethrowException derive from it.
// what() stays the standard one; the text is read through getText().
class KvException : public std::exception
{
public:
    KvException() = default;
    explicit KvException(std::string text) : m_text(std::move(text)) {}
    KvException(const KvException&) = default;
    KvException& operator=(const KvException&) = default;
    ~KvException() override = default;

    const std::string& getText() const noexcept { return m_text; }

protected:
    std::string m_text;
};
} // namespace KV::ErrorHandling
