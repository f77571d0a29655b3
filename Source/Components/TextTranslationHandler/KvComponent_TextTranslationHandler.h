#pragma once

#include <atomic>

#include "Infrastructure/Common/KvComponentBase.h"

namespace KV::Lifecycle
{
// Installs the embedded text tables (once per process; English ends up in
// effect) and registers the text-translation service.
class KvComponent_TextTranslationHandler : public KvComponentBase
{
public:
    ~KvComponent_TextTranslationHandler() override = default;

    void create() override;
    void destroy() override;
    KvComponentId getComponentId() const override { return KvComponentId::TextTranslationHandler; }

    // Reads both tables from the resources and installs them, the test table
    // first and English last. Only the first call does anything.
    static void loadTables();

private:
    static inline std::atomic<bool> m_tables_loaded{false};
};
} // namespace KV::Lifecycle
