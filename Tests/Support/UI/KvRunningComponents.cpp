#include "Support/UI/KvRunningComponents.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdlib>
#include <string_view>

#include "Components/AudioDevice/KvAudioDeviceHandler.h"
#include "Components/Lifecycle/KvComponentsSetup.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/Logging/LogDispatcher.h"
#include "Main/KvLeakCheckSuppressions.h"

namespace KV::Test
{
namespace
{
juce::JUCEApplicationBase* noApplicationInstance()
{
    return nullptr;
}

bool isXServerConnection(int fd)
{
    sockaddr_un peer{};
    socklen_t length = sizeof(peer);
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sun_family != AF_UNIX)
        return false;
    // The server's socket is abstract ("\0/tmp/.X11-unix/X<n>") or a path.
    const std::string_view path(peer.sun_path, length > offsetof(sockaddr_un, sun_path)
                                                   ? length - offsetof(sockaddr_un, sun_path)
                                                   : 0);
    return path.find("/.X11-unix/X") != std::string_view::npos;
}

// A forked web process opens its own X connection and must never write to
// the test's, or the test dies of an X error: the inherited ones are pointed
// at /dev/null.
void detachXConnectionsInChild()
{
    // A fork that ends without exec ends here at once: the objects of the
    // test's threads, which a fork does not copy, are no leaks of its own.
    std::atexit([] { ::_exit(0); });
    // JUCE waits for its web process until it has exited normally: ended by
    // a signal (its own SIGTERM, or GDK's abort on an X error once the window
    // it was embedded in is gone) it would keep the test waiting for ever.
    for (const int signal_number : {SIGTERM, SIGABRT, SIGTRAP, SIGSEGV, SIGBUS})
        ::signal(signal_number, [](int) { ::_exit(1); });
    for (int fd = 3; fd < 1024; ++fd)
    {
        if (!isXServerConnection(fd))
            continue;
        const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null_fd >= 0)
        {
            ::dup2(null_fd, fd);
            ::close(null_fd);
        }
    }
}

} // namespace

void KvRunningComponents::useForkedWebProcesses()
{
    static const bool registered = ::pthread_atfork(nullptr, nullptr, &detachXConnectionsInChild) == 0;
    (void)registered;
    // Fonts are configured before the fork: a web child that configures them
    // itself does so on a new thread whose stack glibc reuses from a thread
    // of this process, which AddressSanitizer still takes for old frames.
    static const bool fonts = ::FcInit() == FcTrue;
    (void)fonts;
    juce::JUCEApplicationBase::createInstance = nullptr;
}
} // namespace KV::Test


namespace KV::Test
{
KvRunningComponents::KvRunningComponents()
    : m_audio_device_type(KV::Audio::KvAudioDeviceHandler::DeviceTypeVariable, "Null")
{
    // The log capture's dispatcher is installed before any window's render
    // thread logs: installing it changes the logger's table, which a logging
    // thread reads.
    if (el::Helpers::logDispatchCallback<Orlisk::Lib::Logging::LogDispatcher>("LogDispatcher") == nullptr)
        Orlisk::Lib::Logging::installLogDispatcher([](const std::string&) {});
    // JUCE forks a web view's process from a program that is not a
    // stand-alone application and runs the program anew otherwise. Under the
    // sanitizers the "program" it finds is the JUCE library, which cannot
    // run: a web view then stays empty, and no test program is forked with
    // its X connection unless a test asks for it.
    m_previous_create_instance = juce::JUCEApplicationBase::createInstance;
    if (m_previous_create_instance == nullptr)
        juce::JUCEApplicationBase::createInstance = &noApplicationInstance;
    KV::Lifecycle::createComponents();
    // The machine's free disk space must not decide whether a test meets the
    // modal low disk space warning: the test of that warning sets its own limit.
    KV::Config::findConfigItem<1>()->set(0ULL, Orlisk::Typewrapper::ChangeOptions::None,
                                         Orlisk::Typewrapper::ChangeSource::Setter);
    KV::Lifecycle::setRunLevel(Interfaceable::RunLevel::Running);
    m_look_and_feel = std::make_unique<KV::UI::KvLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel(m_look_and_feel.get());
}

KvRunningComponents::~KvRunningComponents()
{
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    m_look_and_feel.reset();
    KV::Lifecycle::destroyComponents();
    juce::JUCEApplicationBase::createInstance = m_previous_create_instance;
    m_working_directory.setAsCurrentWorkingDirectory();
}
} // namespace KV::Test
