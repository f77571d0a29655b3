#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace KV::Test
{
// A small HTTP server on 127.0.0.1 (a free port) that answers every request
// with a fixed status and body, or does not answer at all. It records the
// requests, serves at most a few connections and stops by itself after
// 30 seconds or when destroyed.
class KvLoopbackHttpServer
{
public:
    // A server that takes the request in slowly: chunk bytes per interval,
    // well above a stalled transfer's rate, for at most max_chunks
    // intervals; then it closes without an answer.
    struct SlowReader
    {
        std::chrono::milliseconds interval;
        int chunk;
        int max_chunks;
    };

    // trickle: after the headers the body goes out one byte per interval (a
    // slow or hostile server); the announced length is that of the body.
    // extra_headers: further header lines, each ending in "\r\n" (a redirect's Location).
    KvLoopbackHttpServer(int status, std::string body, bool answer = true,
                         std::chrono::milliseconds trickle = std::chrono::milliseconds(0), std::string extra_headers = {})
        : m_status(status), m_body(std::move(body)), m_answer(answer), m_trickle(trickle),
          m_extra_headers(std::move(extra_headers))
    {
        start();
    }

    explicit KvLoopbackHttpServer(SlowReader reader)
        : m_status(200), m_answer(false), m_trickle(reader.interval), m_slow_reader(reader)
    {
        start();
    }

    // Slow reader: the bytes taken in, and whether the server has given up
    // and closed the connection itself.
    std::int64_t bytesRead() const { return m_bytes_read.load(); }
    bool hasGivenUp() const { return m_given_up.load(); }

    ~KvLoopbackHttpServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket >= 0)
            ::close(m_socket);
    }

    KvLoopbackHttpServer(const KvLoopbackHttpServer&) = delete;
    KvLoopbackHttpServer& operator=(const KvLoopbackHttpServer&) = delete;

    int port() const { return m_port; }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/update/get_version.php"; }

    std::vector<std::string> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void start()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        // A small receive window, so that a slow reader really slows the sender.
        const int buffer_size = 4096;
        if (m_slow_reader.max_chunks > 0 && m_socket >= 0)
            ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &buffer_size, sizeof(buffer_size));
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
            || ::listen(m_socket, 4) != 0)
            return;
        socklen_t length = sizeof(address);
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    static bool readable(int fd, int timeout_ms)
    {
        pollfd entry{fd, POLLIN, 0};
        return ::poll(&entry, 1, timeout_ms) > 0;
    }

    void serve()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int served = 0;
        while (!m_stop && served < 8 && std::chrono::steady_clock::now() < end)
        {
            if (!readable(m_socket, 50))
                continue;
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                continue;
            ++served;
            if (m_slow_reader.max_chunks > 0)
            {
                readSlowly(client, end);
                ::close(client);
                continue;
            }
            const std::string request = readRequest(client, end);
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
            }
            if (m_answer && m_trickle.count() > 0)
            {
                const std::string headers = "HTTP/1.1 " + std::to_string(m_status) +
                                            " Status\r\nContent-Type: text/plain\r\nContent-Length: " +
                                            std::to_string(m_body.size()) + "\r\nConnection: close\r\n\r\n";
                ::send(client, headers.data(), headers.size(), MSG_NOSIGNAL);
                for (std::size_t i = 0; i < m_body.size() && !m_stop && std::chrono::steady_clock::now() < end; ++i)
                {
                    if (::send(client, m_body.data() + i, 1, MSG_NOSIGNAL) <= 0)
                        break;
                    // Waits on the socket: a client that gives up ends the trickle at once.
                    char buffer[256];
                    if (readable(client, static_cast<int>(m_trickle.count()))
                        && ::recv(client, buffer, sizeof(buffer), 0) <= 0)
                        break;
                }
            }
            else if (m_answer)
            {
                const std::string reply = "HTTP/1.1 " + std::to_string(m_status) + " Status\r\nContent-Type: text/plain\r\n" +
                                          m_extra_headers + "Content-Length: " + std::to_string(m_body.size()) +
                                          "\r\nConnection: close\r\n\r\n" + m_body;
                ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            else
            {
                // Hold the connection open without a word until the client gives up.
                while (!m_stop && std::chrono::steady_clock::now() < end)
                {
                    char buffer[256];
                    if (readable(client, 50) && ::recv(client, buffer, sizeof(buffer), 0) <= 0)
                        break;
                }
            }
            ::close(client);
        }
    }

    void readSlowly(int client, std::chrono::steady_clock::time_point end)
    {
        std::vector<char> buffer(static_cast<std::size_t>(m_slow_reader.chunk));
        // A large body waits for the go-ahead; give it at once.
        const std::string go_ahead = "HTTP/1.1 100 Continue\r\n\r\n";
        ::send(client, go_ahead.data(), go_ahead.size(), MSG_NOSIGNAL);
        for (int i = 0; i < m_slow_reader.max_chunks && !m_stop && std::chrono::steady_clock::now() < end; ++i)
        {
            std::this_thread::sleep_for(m_slow_reader.interval);
            if (!readable(client, 0))
                continue;
            const auto n = ::recv(client, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                return;
            m_bytes_read += n;
        }
        m_given_up = true;
    }

    std::string readRequest(int client, std::chrono::steady_clock::time_point end) const
    {
        std::string request;
        std::size_t expected = std::string::npos;
        while (!m_stop && std::chrono::steady_clock::now() < end)
        {
            if (!readable(client, 50))
                continue;
            char buffer[1024];
            const auto n = ::recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
            const auto header_end = request.find("\r\n\r\n");
            if (header_end != std::string::npos && expected == std::string::npos)
            {
                // Header names are case-insensitive ("Content-length" is common).
                std::string headers = request.substr(0, header_end);
                for (auto& c : headers)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                std::size_t length = 0;
                const auto pos = headers.find("content-length:");
                if (pos != std::string::npos)
                    length = std::stoul(headers.substr(pos + 15));
                expected = header_end + 4 + length;
            }
            if (expected != std::string::npos && request.size() >= expected)
                break;
        }
        return request;
    }

    int m_status;
    std::string m_body;
    bool m_answer;
    std::chrono::milliseconds m_trickle;
    std::string m_extra_headers;
    SlowReader m_slow_reader{std::chrono::milliseconds(0), 0, 0};
    std::atomic<std::int64_t> m_bytes_read{0};
    std::atomic<bool> m_given_up{false};
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
};
} // namespace KV::Test
