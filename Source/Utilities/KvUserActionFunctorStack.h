#pragma once

#include <cstddef>
#include <deque>
#include <functional>

#include "Utilities/KvSourceLocationInfo.h"

namespace KV::Util
{
using KvUserActionFunctor = std::function<void(KvSourceLocationInfo location, const char* expression)>;

// Last-in-first-out list of user actions. The bottom entry is never removed,
// so a functor installed once stays reachable.
class KvUserActionFunctorStack
{
public:
    void push(KvUserActionFunctor functor) { m_stack.push_back(std::move(functor)); }
    KvUserActionFunctor top() const { return m_stack.empty() ? KvUserActionFunctor{} : m_stack.back(); }
    std::size_t size() const noexcept { return m_stack.size(); }

    void pop()
    {
        if (m_stack.size() >= 2)
            m_stack.pop_back();
    }

    // Calls a copy of the top entry. An empty stack or an empty entry is a
    // programming error and stops the process.
    void call(const KvSourceLocationInfo& location, const char* expression) const;

private:
    std::deque<KvUserActionFunctor> m_stack;
};
} // namespace KV::Util
