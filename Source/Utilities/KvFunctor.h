#pragma once

#include <functional>
#include <utility>

namespace KV::Util
{
// A callable holder; execute() runs the stored function (an empty one throws
// std::bad_function_call).
class KvFunctor
{
public:
    explicit KvFunctor(std::function<void()> function) : m_function(std::move(function)) {}
    virtual ~KvFunctor() = default;

    virtual void execute() { m_function(); }

protected:
    std::function<void()> m_function;
};
} // namespace KV::Util
