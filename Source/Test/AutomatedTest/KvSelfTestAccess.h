#pragma once

#include "UserInterface/Common/KvISelfTest.h"

namespace KV::Test::AutomatedTest
{
// The self-test behind the user interface's test dialog and its checks for a
// running test. Holds no state.
class KvSelfTestAccess final : public KV::UI::KvISelfTest
{
public:
    bool isTestRunning() override;
    bool isErrorHandlingTestRunning() override;
    std::vector<std::string> testCaseNames() override;
    std::vector<std::string> testDataSetNames() override;
    void startTest(const Run& run) override;
};
} // namespace KV::Test::AutomatedTest
