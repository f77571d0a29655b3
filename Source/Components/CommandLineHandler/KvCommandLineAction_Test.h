#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Components/CommandLineHandler/KvCommandLineActionBase.h"
#include "Utilities/KvEnumNames.h"

namespace KV::Lifecycle
{
#define KV_TEST_MODE_LIST(X) X(Functionality, 0) X(Full, 1) X(Start, 2)
KV_ENUM_CLASS(TestMode, std::int32_t, KV_TEST_MODE_LIST)
#undef KV_TEST_MODE_LIST

// "test" (t): an unattended run. In the first phase it suppresses the crash
// box and makes the run unattended (configuration item 23: no modal box is
// shown); in the second it makes failed checks throw. "start" stops there;
// "functionality" and "full" post RunTest with a command-line run of the
// functionality test or of all tests, which ends the application with the
// run's exit code.
class KvCommandLineAction_Test : public KvCommandLineActionBase
{
public:
    explicit KvCommandLineAction_Test(KvStartupHandler& startup_handler)
        : KvCommandLineActionBase(startup_handler), m_startup_handler(startup_handler)
    {
    }

    KvCommandLineOptionType getOptionType() override { return KvCommandLineOptionType::Value; }
    int getActionId() override { return 4; }
    KvCommandLineOptionNames getOptionNames() override;
    std::function<void(const ParamType&)> getCallback() override;

    static inline const std::map<std::string, TestMode> m_test_mode_names{
        {"functionality", TestMode::Functionality}, {"full", TestMode::Full}, {"start", TestMode::Start}};

private:
    void startTest(TestMode mode);
    static void setUnattended();

    KvStartupHandler& m_startup_handler;
};
} // namespace KV::Lifecycle
