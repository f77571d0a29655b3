/*
 * The lock decides which process is first; the socket only carries arguments. acquire() must run
 * before the rest: it sets the folder and lock state that startListening() and forwardArguments()
 * test before they do anything. In the first instance one thread waits in poll() on the listening
 * socket and a wake pipe and serves one connection at a time. A later start sends a four-byte
 * length and the encoded arguments, then waits for a one-byte answer. The receiver runs on the
 * listener thread, after that answer has gone out.
 */
#include "Components/Lifecycle/KvSingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Logging/KvLog.h"
#include "Threading/ThreadName.h"

namespace KV::Lifecycle
{
namespace
{
// A peer that stalls must not hold the listener.
constexpr int receive_timeout_ms = 2000;

// A private folder of this user, not a link: created 0700 when missing.
bool makePrivateFolder(const juce::File& folder)
{
    // A fresh home has no cache folder yet: the first start would go unguarded.
    if (!folder.getParentDirectory().createDirectory())
        return false;
    const auto path = folder.getFullPathName().toStdString();
    // EEXIST is accepted because later starts meet the folder made by an earlier one; what really
    // stands at the path is checked next.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info{};
    // lstat() does not follow links, so a link at this path fails S_ISDIR even when it points at a
    // folder of this user.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    // Any right for group or others is taken away: 0755 & 077 gives 055 and leads to chmod(),
    // while 0700 gives 0 and is left alone.
    if ((info.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

bool fillAddress(const juce::File& file, sockaddr_un& address)
{
    const auto path = file.getFullPathName().toStdString();
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // The path must leave room for its ending zero byte, which the memset() above supplies; an
    // equal length is therefore already too long.
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // would by default end the process.
        const auto written = ::send(fd, data, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        // send() may take only part of the data, so the loop goes on with the rest.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Reads exactly `size` bytes; false on an early end, an error or the time-out.
bool readAll(int fd, char* data, std::size_t size)
{
    while (size > 0)
    {
        const auto got = ::recv(fd, data, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}
} // namespace

juce::File KvSingleInstance::getDefaultFolder()
{
    // A relative value is passed over, since the folder would then depend on the working directory
    // and two starts could miss each other.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && juce::File::isAbsolutePath(runtime))
        return juce::File(runtime).getChildFile("kelvane");
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && juce::File::isAbsolutePath(cache))
        return juce::File(cache).getChildFile("kelvane-instance");
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".cache/kelvane-instance");
}

KvSingleInstance::KvSingleInstance(juce::File folder) : m_folder(std::move(folder)) {}

KvSingleInstance::~KvSingleInstance()
{
    // The thread uses the descriptors and the receiver, so it must be woken and joined before
    // anything is closed. The byte makes the pipe readable, which ends a poll() that has no
    // time-out.
    if (m_listener.joinable())
    {
        const char wake = 1;
        [[maybe_unused]] const auto written = ::write(m_wake_pipe[1], &wake, 1);
        m_listener.join();
    }
    for (const int fd : {m_wake_pipe[0], m_wake_pipe[1]})
        if (fd >= 0)
            ::close(fd);
    if (m_listen_fd >= 0)
    {
        ::close(m_listen_fd);
        // Not File::deleteFile(): the framework takes a socket for a folder
        // and its rmdir() fails, which left the socket behind.
        ::unlink(socketFile().getFullPathName().toRawUTF8());
    }
    // Closing this descriptor gives up the lock, so it comes last. Released earlier, a new first
    // instance could bind its socket just before the unlink() above removed it.
    if (m_lock_fd >= 0)
        ::close(m_lock_fd);
}

bool KvSingleInstance::acquire()
{
    m_folder_usable = makePrivateFolder(m_folder);
    if (!m_folder_usable)
    {
        KV_LOG(Error, General, "The instance folder " << m_folder.getFullPathName() << " is not a private folder.");
        return false;
    }
    const auto lock_path = m_folder.getChildFile("instance.lock").getFullPathName().toStdString();
    // O_CLOEXEC keeps the descriptor out of programs this process executes; an inherited copy
    // would hold the lock after this process has gone.
    const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // LOCK_NB makes a later start fail at once instead of waiting. The lock, not the file's
    // existence, is what counts, so a file left by a crash blocks nobody.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(fd);
        return false;
    }
    m_lock_fd = fd;
    return true;
}

void KvSingleInstance::startListening(ArgumentsReceiver receiver)
{
    // Without the lock, the unlink() below would remove the socket of the running instance.
    if (!isFirstInstance() || m_listener.joinable())
        return;
    sockaddr_un address{};
    if (!fillAddress(socketFile(), address))
        return;
    // A socket left by a run that crashed; the lock shows no one uses it.
    ::unlink(address.sun_path);
    m_listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The steps run in this order and stop at the first failure. Descriptors opened so far stay in
    // the members, and the destructor closes them.
    if (m_listen_fd < 0 || ::bind(m_listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listen_fd, 4) != 0 || ::pipe2(m_wake_pipe, O_CLOEXEC) != 0)
    {
        KV_LOG(Error, General, "Cannot listen for further starts: " << std::strerror(errno));
        return;
    }
    // Stored before the thread starts, so the thread can read it without a lock.
    m_receiver = std::move(receiver);
    m_listener = std::thread([this] { listen(); });
}

void KvSingleInstance::listen()
{
    Orlisk::Lib::Threading::setThreadName("KvInstanceListener");
    for (;;)
    {
        pollfd fds[2] = {{m_listen_fd, POLLIN, 0}, {m_wake_pipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // Tested before the socket, so a waiting connection cannot delay the end of the thread.
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        const int connection = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // An exception leaving a thread function would call std::terminate(), so each connection
        // is served inside the wrapper.
        KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
            KV_SOURCE_LOCATION, [this, connection] { serveConnection(connection); },
            KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::defaultFinallyData);
        ::close(connection);
    }
}

void KvSingleInstance::serveConnection(int connection)
{
    ucred peer{};
    socklen_t peer_size = sizeof(peer);
    // The kernel supplies these credentials; they do not depend on anything the peer writes.
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 || peer.uid != ::getuid())
    {
        KV_LOG(Warning, General, "A command line from another user was refused.");
        return;
    }
    timeval timeout{receive_timeout_ms / 1000, (receive_timeout_ms % 1000) * 1000};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    std::uint32_t size = 0;
    if (!readAll(connection, reinterpret_cast<char*>(&size), sizeof(size)))
        return;
    // Checked before the string is allocated, so the peer's number cannot demand more than the
    // limit; exactly 65536 bytes still pass.
    if (size > max_message_bytes)
    {
        KV_LOG(Warning, General, "A forwarded command line of " << size << " bytes was refused (too long).");
        return;
    }
    std::string message(size, '\0');
    if (!readAll(connection, message.data(), message.size()))
    {
        KV_LOG(Warning, General, "A forwarded command line was incomplete and was refused.");
        return;
    }
    const char accepted = 1;
    // Sent before the receiver runs: the sender waits at most 2 seconds for it and must not depend
    // on how long the receiver takes.
    writeAll(connection, &accepted, 1);
    if (m_receiver)
        m_receiver(decode(message));
}

bool KvSingleInstance::forwardArguments(const std::vector<std::string>& arguments) const
{
    const auto message = encode(arguments);
    if (message.size() > max_message_bytes)
        return false;
    sockaddr_un address{};
    if (!m_folder_usable || !fillAddress(socketFile(), address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    timeval timeout{receive_timeout_ms / 1000, (receive_timeout_ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    const auto size = static_cast<std::uint32_t>(message.size());
    char answer = 0;
    // The chain stops at the first failed step. The length goes in host byte order, which suffices
    // because a Unix socket joins processes of one machine.
    const bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                      writeAll(fd, reinterpret_cast<const char*>(&size), sizeof(size)) &&
                      writeAll(fd, message.data(), message.size()) && readAll(fd, &answer, 1) && answer == 1;
    ::close(fd);
    return sent;
}

std::string KvSingleInstance::encode(const std::vector<std::string>& arguments)
{
    std::string message;
    for (const auto& argument : arguments)
    {
        message += argument;
        // The arguments "a" and "bc" become five bytes: a, 0, b, c, 0. An empty argument is a lone
        // zero byte, so decode() gives it back.
        message += '\0';
    }
    return message;
}

std::vector<std::string> KvSingleInstance::decode(const std::string& message)
{
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < message.size())
    {
        const auto end = message.find('\0', start);
        if (end == std::string::npos)
            break; // an unterminated tail is not an argument
        arguments.push_back(message.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}
} // namespace KV::Lifecycle
