/*
 * Starts an Xvfb child that writes its chosen display number into a pipe, and turns that number
 * into a display name. The destructor asks the server to end and waits up to ten seconds.
 */
#include "Support/UI/KvBareXServer.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <vector>

namespace KV::Test
{
namespace
{
constexpr int display_number_timeout_ms = 10000;
constexpr std::chrono::seconds server_exit_timeout{10};
} // namespace

KvBareXServer::KvBareXServer()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    m_server = std::make_unique<KvChildProcess>(std::vector<std::string>{
        "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"});
    ::close(fds[1]);
    std::string number;
    pollfd poll_fd{fds[0], POLLIN, 0};
    char c = 0;
    // The time-out applies to each byte. "12" and a newline give ":12"; end of file also stops the
    // loop.
    while (::poll(&poll_fd, 1, display_number_timeout_ms) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (!number.empty())
        m_display = ":" + number;
}

KvBareXServer::~KvBareXServer()
{
    if (m_server && m_server->started())
    {
        ::kill(m_server->pid(), SIGTERM);
        m_server->waitForExit(server_exit_timeout);
    }
}
} // namespace KV::Test
