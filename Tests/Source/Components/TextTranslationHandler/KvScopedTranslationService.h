#pragma once

#include "Components/TextTranslationHandler/KvComponent_TextTranslationHandler.h"
#include "Components/TextTranslationHandler/KvITextTranslationHandler.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::Test
{
// Registers the translation service with the real tables for the lifetime of
// a test, unless one is already registered (which is then left alone).
class KvScopedTranslationService
{
public:
    KvScopedTranslationService()
    {
        if (!::InterfaceManager().hasInterface<Resources::KvITextTranslationHandler>())
        {
            m_component.create();
            m_registered = true;
        }
    }
    ~KvScopedTranslationService() { release(); }

    // Unregisters the service now, if this object registered it.
    void release()
    {
        if (m_registered)
            m_component.destroy();
        m_registered = false;
    }
    KvScopedTranslationService(const KvScopedTranslationService&) = delete;
    KvScopedTranslationService& operator=(const KvScopedTranslationService&) = delete;

private:
    Lifecycle::KvComponent_TextTranslationHandler m_component;
    bool m_registered = false;
};
} // namespace KV::Test
