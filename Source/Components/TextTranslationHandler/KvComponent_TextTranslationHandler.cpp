/*
 * Puts the embedded text tables into effect and manages the lifetime of the translation service.
 * create() loads the tables before it registers the handler, so the service has texts from its
 * first call. The registry is given a raw pointer, and destroy() deletes the handler; the tables
 * stay installed.
 */
#include "Components/TextTranslationHandler/KvComponent_TextTranslationHandler.h"

#include <memory>
#include <mutex>

#include "Components/TextTranslationHandler/detail/KvTextTranslationHandler.h"
#include "KvBinaryData.h"

namespace KV::Lifecycle
{
namespace
{
// The false argument keeps key lookup case-sensitive.
void install(const char* data, int size)
{
    // The framework owns the installed table and deletes the one it replaces.
    juce::LocalisedStrings::setCurrentMappings(
        new juce::LocalisedStrings(juce::String::fromUTF8(data, size), false));
}
} // namespace

void KvComponent_TextTranslationHandler::loadTables()
{
    static std::mutex load_mutex;
    std::lock_guard lock(load_mutex);
    if (m_tables_loaded.load())
        return;
    install(BinaryData::xx_strings, BinaryData::xx_stringsSize);
    install(BinaryData::en_strings, BinaryData::en_stringsSize);
    // Set only after both installs, so a load that throws is repeated by the next call.
    m_tables_loaded.store(true);
}

void KvComponent_TextTranslationHandler::create()
{
    loadTables();
    auto handler = std::make_unique<Resources::KvTextTranslationHandler>();
    m_interface_manager.setInterface<Resources::KvITextTranslationHandler>(handler.get());
    // Ownership is given up only after registration, so the handler is freed if setInterface()
    // throws.
    handler.release();
}

void KvComponent_TextTranslationHandler::destroy()
{
    if (!m_interface_manager.hasInterface<Resources::KvITextTranslationHandler>())
        return;
    auto* handler = m_interface_manager.getInterface<Resources::KvITextTranslationHandler>();
    // Unregistered before it is deleted, so the registry is not left pointing at a destroyed
    // handler.
    m_interface_manager.removeInterface<Resources::KvITextTranslationHandler>();
    delete handler;
}
} // namespace KV::Lifecycle
