#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Components/TextTranslationHandler/KvComponent_TextTranslationHandler.h"
#include "Components/TextTranslationHandler/KvITextTranslationHandler.h"
#include "Support/KvLogCapture.h"
#include "Utilities/KvTemporaryAssertionModeChanger.h"

namespace KV::Test
{
// The translation service registered with the real tables; failed checks are
// recorded instead of acted on, and log lines are captured.
class KvTextTestFixture : public ::testing::Test
{
protected:
    void SetUp() override { m_component.create(); }
    void TearDown() override { m_component.destroy(); }

    Resources::KvITextTranslationHandler& translator()
    {
        return *InterfaceManager().getInterface<Resources::KvITextTranslationHandler>();
    }

    Lifecycle::KvComponent_TextTranslationHandler m_component;
    std::vector<std::string> m_failed_checks;
    Util::KvTemporaryAssertionModeChanger m_record_checks{
        [this](KvSourceLocationInfo, const char* expression) { m_failed_checks.emplace_back(expression); }};
    KvLogCapture m_log;
};
} // namespace KV::Test
