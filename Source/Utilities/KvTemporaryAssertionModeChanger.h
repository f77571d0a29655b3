#pragma once

#include <cstddef>

#include "Utilities/KvAssertionControl.h"
#include "Utilities/RaiiBase.h"

namespace KV::Util
{
// Sets the assertion mode for its lifetime and restores the previous one.
// Changers nest and must end in reverse order of their making.
class KvTemporaryAssertionModeChanger : public Orlisk::Lib::Util::RaiiBase
{
public:
    using AssertionMode = KvAssertionControl::AssertionMode;

    // A plain mode; UserAction here is a programming error and stops the process.
    explicit KvTemporaryAssertionModeChanger(AssertionMode mode);
    // UserAction with this functor.
    explicit KvTemporaryAssertionModeChanger(KvUserActionFunctor functor);
    ~KvTemporaryAssertionModeChanger() override;

    KvTemporaryAssertionModeChanger(const KvTemporaryAssertionModeChanger&) = delete;
    KvTemporaryAssertionModeChanger& operator=(const KvTemporaryAssertionModeChanger&) = delete;

private:
    AssertionMode m_mode;
    AssertionMode m_previous_mode;
    std::size_t m_stack_size = 0;
};
} // namespace KV::Util
