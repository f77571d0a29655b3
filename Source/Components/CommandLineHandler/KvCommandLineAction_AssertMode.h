#pragma once

#include <map>
#include <string>

#include "Components/CommandLineHandler/KvCommandLineActionBase.h"
#include "Utilities/KvAssertionControl.h"

namespace KV::Lifecycle
{
// "set-assert-mode" (a): from the first phase on the assertion mode named by
// the value (ignoring case; a beginning selects the first name it fits).
class KvCommandLineAction_AssertMode : public KvCommandLineActionBase
{
public:
    using KvCommandLineActionBase::KvCommandLineActionBase;
    using AssertionMode = KV::Util::KvAssertionControl::AssertionMode;

    KvCommandLineOptionType getOptionType() override { return KvCommandLineOptionType::Value; }
    int getActionId() override { return 7; }
    KvCommandLineOptionNames getOptionNames() override;
    std::function<void(const ParamType&)> getCallback() override;

    static inline const std::map<std::string, AssertionMode> m_assert_mode_names{
        {"enabled", AssertionMode::AssertionsEnabled}, {"disabled", AssertionMode::AssertionsDisabled},
        {"throw_eh", AssertionMode::ThrowKvErrorViaEH}, {"throw_ex", AssertionMode::ThrowException},
        {"debug", AssertionMode::DebugBreak}};
};
} // namespace KV::Lifecycle
