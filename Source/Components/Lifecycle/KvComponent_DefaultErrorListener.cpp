/*
 * Creates and releases the default error listener that the component owns.
 */
#include "Components/Lifecycle/KvComponent_DefaultErrorListener.h"

namespace KV::Lifecycle
{
void KvComponent_DefaultErrorListener::create()
{
    // Built before the swap, so a throwing constructor leaves the held listener in place.
    auto listener = std::make_unique<KV::Main::KvDefaultErrorListener>();
    m_listener.swap(listener);
}

void KvComponent_DefaultErrorListener::destroy()
{
    m_listener.reset();
}
} // namespace KV::Lifecycle
