#pragma once

namespace KV::Test
{
// The left mouse button held through the X server where the pointer is, as a
// hand holds it: the framework sees it in its events and when it asks the
// server. Held from hold() until release() or the end of the scope, however
// a test ends. hold() returns without running the loop (the press arrives
// once the loop reads it); false without XTest.
class KvHeldButton
{
public:
    KvHeldButton() = default;
    ~KvHeldButton();

    KvHeldButton(const KvHeldButton&) = delete;
    KvHeldButton& operator=(const KvHeldButton&) = delete;

    bool hold();
    void release();

private:
    bool m_held = false;
};
} // namespace KV::Test
