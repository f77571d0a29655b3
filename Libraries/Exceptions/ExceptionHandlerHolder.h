#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Orlisk::Lib::ExceptionHandling
{
// Keeps an optional crash handler for the crash-report collection. Nothing
// installs one in this application, so its text is always empty.
class ExceptionHandlerHolder
{
public:
    using Function = std::function<void()>;

    class Handler
    {
    public:
        virtual ~Handler() = default;
        virtual void acceptFirst(Function f) = 0;
        virtual void acceptSecond(Function f) = 0;
        virtual std::string getText() const = 0;
    };

    ExceptionHandlerHolder() = default;

    void setHandler(std::unique_ptr<Handler> handler) { m_handler = std::move(handler); }

    std::string getHandlerText() const { return m_handler ? m_handler->getText() : std::string(); }

    void passToHandlerFirst(Function f)
    {
        if (m_handler)
            m_handler->acceptFirst(std::move(f));
    }

    void passToHandlerSecond(Function f)
    {
        if (m_handler)
            m_handler->acceptSecond(std::move(f));
    }

private:
    std::unique_ptr<Handler> m_handler;
};
} // namespace Orlisk::Lib::ExceptionHandling
