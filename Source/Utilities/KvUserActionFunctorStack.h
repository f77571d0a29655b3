#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "Utilities/KvSourceLocationInfo.h"

namespace KV::Util
{
using KvUserActionFunctor = std::function<void(KvSourceLocationInfo location, const char* expression)>;

// Last-in-first-out list of user actions. The bottom entry is never removed,
// so a functor installed once stays reachable.
class KvUserActionFunctorStack
{
public:
    // Failed checks on any thread read the stack while others change it.
    void push(KvUserActionFunctor functor)
    {
        std::lock_guard lock(m_mutex);
        m_stack.push_back(std::move(functor));
    }
    KvUserActionFunctor top() const
    {
        std::lock_guard lock(m_mutex);
        return m_stack.empty() ? KvUserActionFunctor{} : m_stack.back();
    }
    std::size_t size() const
    {
        std::lock_guard lock(m_mutex);
        return m_stack.size();
    }

    void pop()
    {
        KvUserActionFunctor removed;
        std::lock_guard lock(m_mutex);
        if (m_stack.size() >= 2)
        {
            removed = std::move(m_stack.back());
            m_stack.pop_back();
        }
    }

    // Calls a copy of the top entry, without the lock. An empty stack or an
    // empty entry is a programming error and stops the process.
    void call(const KvSourceLocationInfo& location, const char* expression) const;

private:
    mutable std::mutex m_mutex;
    std::deque<KvUserActionFunctor> m_stack;
};
} // namespace KV::Util
