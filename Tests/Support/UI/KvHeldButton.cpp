/*
 * Remembers whether the fake press went through, so release() sends one matching button-up and
 * repeated calls send nothing.
 */
#include "Support/UI/KvHeldButton.h"

#include "Support/UI/KvXServer.h"

namespace KV::Test
{
KvHeldButton::~KvHeldButton()
{
    release();
}

bool KvHeldButton::hold()
{
    m_held = XServer::fakeButton(true);
    return m_held;
}

void KvHeldButton::release()
{
    if (m_held)
        XServer::fakeButton(false);
    m_held = false;
}
} // namespace KV::Test
