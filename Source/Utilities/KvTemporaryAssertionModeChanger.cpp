/*
 * Switches the assertion mode kept by KvAssertionControl for as long as an object lives. The
 * functor constructor also pushes its action on the shared user action stack, and the destructor
 * puts the old mode back before it pops that action. Nested objects are matched to their entries
 * by stack size.
 */
#include "Utilities/KvTemporaryAssertionModeChanger.h"

#include <cstdio>

#include "Logging/KvLog.h"
#include "Utilities/DebugBreak.h"

namespace KV::Util
{
KvTemporaryAssertionModeChanger::KvTemporaryAssertionModeChanger(AssertionMode mode)
    : m_mode(mode), m_previous_mode(KvAssertionControl::getAssertMode())
{
    KV_LOG(Info, General, "KvTemporaryAssertionModeChanger. Assert mode will be set to " << KV::Enum::name(mode));
    if (mode == AssertionMode::UserAction)
    {
        std::fputs("KvTemporaryAssertionModeChanger: UserAction needs a functor\n", stderr);
        Orlisk::Lib::Util::debugBreak();
    }
    KvAssertionControl::setAssertMode(mode);
}

KvTemporaryAssertionModeChanger::KvTemporaryAssertionModeChanger(KvUserActionFunctor functor)
    : m_mode(AssertionMode::UserAction), m_previous_mode(KvAssertionControl::getAssertMode())
{
    auto& stack = KvAssertionControl::userActionStack();
    // Pushed before the mode changes, so a check failing in UserAction mode finds this functor.
    stack.push(std::move(functor));
    KvAssertionControl::setAssertMode(AssertionMode::UserAction);
    m_stack_size = stack.size();
}

KvTemporaryAssertionModeChanger::~KvTemporaryAssertionModeChanger()
{
    KV_LOG(Info, General,
           "KvTemporaryAssertionModeChanger. Assert mode will be restored to " << KV::Enum::name(m_previous_mode));
    KvAssertionControl::setAssertMode(m_previous_mode);
    if (m_mode == AssertionMode::UserAction)
    {
        auto& stack = KvAssertionControl::userActionStack();
        if (stack.size() != m_stack_size)
        {
            std::fputs("KvTemporaryAssertionModeChanger: changers ended out of order\n", stderr);
            Orlisk::Lib::Util::debugBreak();
        }
        // pop() keeps the bottom entry: after a first changer the size stays 1, and the next one
        // records 2.
        stack.pop();
    }
}
} // namespace KV::Util
