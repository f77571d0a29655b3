#pragma once

#include <memory>
#include <string>

#include "Support/UI/KvChildProcess.h"

namespace KV::Test
{
// A bare X server of the test's own (Xvfb, no window manager, no other
// client), 1920 x 1080 x 24 like the one scripts/test runs under; the free
// display number comes back from the server itself (-displayfd), so servers
// started by tests running at the same time never collide. Ended with the
// object.
class KvBareXServer
{
public:
    KvBareXServer();
    ~KvBareXServer();

    KvBareXServer(const KvBareXServer&) = delete;
    KvBareXServer& operator=(const KvBareXServer&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& display() const noexcept { return m_display; }

private:
    std::unique_ptr<KvChildProcess> m_server;
    std::string m_display;
};
} // namespace KV::Test
