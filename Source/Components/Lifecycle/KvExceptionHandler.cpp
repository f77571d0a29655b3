/*
 * Installs handlers for fatal signals and, at a later start, offers the report a crash left
 * behind. Registration moves an old report aside and reads it, gathers the system text in memory,
 * hands it with the file paths to the report writer and then installs the handlers. On a fatal
 * signal, the first thread to claim the reporting slot writes the report and lets the signal end
 * the process. The report set aside stays in memory and on disk until it is declared shown.
 */
#include "Components/Lifecycle/KvExceptionHandler.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>

#include <pthread.h>
#include <unistd.h>

#include "Components/Lifecycle/KvCrashReportWriter.h"
#include "Components/Lifecycle/KvStartupHandler.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/Logging/KvLogConfiguration.h"
#include "Logging/KvLog.h"
#include "Utilities/KvFile.h"
#include "Utilities/Singleton.h"
#include "UserInterface/Common/KvModalLoop.h"

namespace KV::ExceptionHandling
{
KV::Logging::KvLogHelper KvExceptionHandler::m_log_helper{Orlisk::Lib::Logging::LogLevel::Error,
                                                          LogModule::ExceptionHandler};
Orlisk::Lib::ExceptionHandling::ExceptionHandlerHolder KvExceptionHandler::m_exception_handler;
std::string KvExceptionHandler::m_previous_report;
juce::File KvExceptionHandler::m_previous_report_file;

namespace
{
constexpr int fatal_signals[] = {SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS};
constexpr std::size_t alternate_stack_size = 64 * 1024;
constexpr int unattended_run_item = 23;

// The thread writing the report; 0 while none is.
std::atomic<unsigned long> s_reporting_thread{0};

// A stack overflow leaves no room on the thread's own stack. When the thread
// ends, the stack it had before is put back before the memory goes: a signal
// during the rest of the thread's exit must not run on freed memory, and a
// sanitizer frees the stack it finds installed as its own.
class AlternateStack
{
public:
    ~AlternateStack()
    {
        if (m_memory)
            ::sigaltstack(&m_previous, nullptr);
    }

    void install()
    {
        if (m_memory)
            return;
        auto memory = std::make_unique<char[]>(alternate_stack_size);
        stack_t description{};
        description.ss_sp = memory.get();
        description.ss_size = alternate_stack_size;
        // The memory is kept only when the system accepted it; on failure it is freed, the
        // destructor restores nothing and a later install() tries again.
        if (::sigaltstack(&description, &m_previous) == 0)
            m_memory = std::move(memory);
    }

private:
    std::unique_ptr<char[]> m_memory;
    stack_t m_previous{};
};

void installAlternateStack()
{
    thread_local AlternateStack stack;
    stack.install();
}

// Ends the process by the signal once the handler returns.
void dieBy(int signal_number) noexcept
{
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void handleFatalSignal(int signal_number, siginfo_t*, void*)
{
    const auto self = static_cast<unsigned long>(::pthread_self());
    unsigned long expected = 0;
    // Swaps 0 for this thread's id in one atomic step, so of two threads crashing together one
    // wins and the other finds the winner's id in expected. The slot is not given back: a process
    // writes one report at most.
    if (!s_reporting_thread.compare_exchange_strong(expected, self))
    {
        // A fault while writing the report ends at once; another thread
        // waits while the report is written, which then ends the process.
        if (expected == self)
            return dieBy(signal_number);
        for (;;)
            ::pause();
    }
    KvExceptionHandler::onCrash(nullptr);
    dieBy(signal_number);
}

// Signal actions belong to the process, the alternate stack to the calling thread. A call from
// another thread sets the same actions again and gives that thread its own stack, without which a
// stack overflow there leaves the handler no room.
void installForThread()
{
    installAlternateStack();
    struct sigaction action{};
    action.sa_sigaction = &handleFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // Other fatal signals are not blocked during the report, so a different fault while writing
    // enters the handler again and is recognised by its thread id.
    sigemptyset(&action.sa_mask);
    for (const int signal_number : fatal_signals)
        ::sigaction(signal_number, &action, nullptr);
}

// Seconds east of UTC with daylight saving as it is now, 3600 for UTC+1. Taken at registration, so
// a later clock change is not followed.
long localUtcOffset()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local.tm_gmtoff;
}

// A link is not followed: a report is a plain file this program made.
bool isPlainFile(const juce::File& file)
{
    return file.existsAsFile() && !file.isSymbolicLink();
}

// A report the last run wrote replaces the one set aside before: the crash
// box tells of the latest crash (each report is in its run's log too).
void setAsideReport(const juce::File& report, const juce::File& previous)
{
    // Registration with a folder creates an empty report file, so size 0 means the last run wrote
    // no crash, and the report set aside earlier is kept.
    if (!isPlainFile(report) || report.getSize() == 0)
        return;
    if (::rename(report.getFullPathName().toRawUTF8(), previous.getFullPathName().toRawUTF8()) != 0)
        KV_LOG(Error, ExceptionHandler, "The previous crash report could not be set aside: "
                                            << report.getFullPathName());
}

std::string readPreviousReport(const juce::File& previous)
{
    return isPlainFile(previous) ? previous.loadFileAsString().toStdString() : std::string();
}

void collectFeatureLines(KV::Logging::KvLogHelper& helper)
{
    using S = juce::SystemStats;
    const std::pair<const char*, bool> features[] = {
        {"MMX", S::hasMMX()},
        {"3DNow", S::has3DNow()},
        {"FMA3", S::hasFMA3()},
        {"FMA4", S::hasFMA4()},
        {"SSE", S::hasSSE()},
        {"SSE2", S::hasSSE2()},
        {"SSE3", S::hasSSE3()},
        {"SSE41", S::hasSSE41()},
        {"SSE42", S::hasSSE42()},
        {"AVX", S::hasAVX()},
        {"AVX2", S::hasAVX2()},
        {"AVX512F", S::hasAVX512F()},
        {"AVX512BW", S::hasAVX512BW()},
        {"AVX512CD", S::hasAVX512CD()},
        {"AVX512DQ", S::hasAVX512DQ()},
        {"AVX512ER", S::hasAVX512ER()},
        {"AVX512IFMA ", S::hasAVX512IFMA()},
        {"AVX512PF", S::hasAVX512PF()},
        {"AVX512VBMI ", S::hasAVX512VBMI()},
        {"AVX512VL", S::hasAVX512VL()},
        {"AVX512VPOPCNTDQ", S::hasAVX512VPOPCNTDQ()},
        {"Neon", S::hasNeon()},
    };
    helper.logSectionHeader("Windows Features");
    for (const auto& [name, present] : features)
        helper.logValue(name, present);
}
} // namespace

void KvExceptionHandler::registerExceptionHandler()
{
    registerExceptionHandler(KV::Util::KvFile::getTempDataDirectory(),
                             juce::File(KV::Logging::KvLogConfiguration::getLogFilename()));
}

// An empty folder turns the report file off and an empty log file leaves the log out; the handlers
// are installed in either case.
void KvExceptionHandler::registerExceptionHandler(const juce::File& report_folder, const juce::File& log_file)
{
    const juce::File report = report_folder == juce::File() ? juce::File()
                                                             : report_folder.getChildFile(CrashReportFilename);
    m_previous_report_file = report_folder == juce::File()
                                 ? juce::File()
                                 : report_folder.getChildFile(PreviousCrashReportFilename);
    if (report != juce::File())
    {
        // Must come before prepare(), which empties the report file. The text is read from the
        // file set aside, so a report not yet shown is found again even when the last run did not
        // crash.
        setAsideReport(report, m_previous_report_file);
        m_previous_report = readPreviousReport(m_previous_report_file);
    }

    KvCrashReportWriter::Sections sections;
    std::string* target = &sections.system_lines;
    // A copy, because the sink refers to locals of this method and the shared helper must not keep
    // it after the return.
    KV::Logging::KvLogHelper helper = m_log_helper;
    // The sink holds target by reference: pointing target at another string below redirects the
    // lines that follow.
    helper.setLineSink([&target](const std::string& text) { *target += text + "\n"; });
    helper.logSectionHeader("Operating system information");
    helper.logOperatingSystemInfo(false);
    helper.logSectionHeader("Hardware information");
    helper.logHardwareInfo(false);
    helper.logValue("Running in app extension sandbox", juce::SystemStats::isRunningInAppExtensionSandbox());
    helper.logSectionHeader("Memory information");
    helper.logMemoryInfo(false);
    target = &sections.feature_lines;
    collectFeatureLines(helper);
    const char* vm_names[] = {"Total virtual memory (MB)", "Wired virtual memory (MB)", "Active virtual memory (MB)",
                              "Inactive virtual memory (MB)", "Free virtual memory (MB)"};
    // The names stand in the order of the figures from readVirtualMemory: total, wired, active,
    // inactive, free.
    for (int row = 0; row < 5; ++row)
        sections.vm_names[row] = helper.formatName(vm_names[row]) + ": ";

    const std::string log_path = log_file == juce::File() ? std::string() : log_file.getFullPathName().toStdString();
    const std::string report_path = report == juce::File() ? std::string() : report.getFullPathName().toStdString();
    // Comes before the handlers are installed, so a signal finds the sections and descriptors
    // complete. The result is not checked: without an open file the writes are skipped.
    KvCrashReportWriter::prepare(std::move(sections), log_path, report_path, localUtcOffset());
    m_install_for_thread = &installForThread;
    installHandler();
}

void KvExceptionHandler::installHandler()
{
    installForThread();
}

std::string KvExceptionHandler::getHandlerFileName()
{
    return m_exception_handler.getHandlerText();
}

std::string KvExceptionHandler::getPreviousCrashReport()
{
    return m_previous_report;
}

juce::File KvExceptionHandler::getPreviousCrashReportFile()
{
    return m_previous_report_file;
}

void KvExceptionHandler::previousCrashReportShown()
{
    m_previous_report.clear();
    if (isPlainFile(m_previous_report_file))
        m_previous_report_file.deleteFile();
}

// Runs inside the signal handler, so the steps go through the writer and not the logger. Flushing
// comes last, as the process ends right after.
void KvExceptionHandler::onCrash(void*)
{
    KvCrashReportWriter::writeSectionHeader("Crash information");
    logSystemInformation();
    KvCrashReportWriter::writeSectionHeader("Stack");
    KvCrashReportWriter::writeStack();
    KvCrashReportWriter::finish();
}

// The stored system text ends with the memory section, so its live figures must follow directly;
// another order would put them under the wrong heading.
void KvExceptionHandler::logSystemInformation()
{
    KvCrashReportWriter::writeSystemLines();
    logVirtualMemoryTable();
    KvCrashReportWriter::writeFeatureLines();
}

void KvExceptionHandler::logVirtualMemoryTable()
{
    KvCrashReportWriter::writeVirtualMemoryTable();
}

bool KvExceptionHandler::showCrashDialog()
{
    // Neither early return clears the report, so a later attended start can still offer it. A
    // missing configuration item counts as attended.
    if (Orlisk::Lib::Util::Singleton<KV::Lifecycle::KvStartupHandler>::getInstance().isSuppressDialogs())
        return false;
    if (auto* unattended = KV::Config::findConfigItem<unattended_run_item>(); unattended != nullptr && unattended->get())
    {
        KV_LOG(Info, ExceptionHandler, "Unattended run: the crash box is not shown.");
        return false;
    }
    const bool send = KV::UI::KvModalLoop::showAndWait([](juce::ModalComponentManager::Callback* done) {
                          juce::AlertWindow::showOkCancelBox(
                              juce::MessageBoxIconType::WarningIcon, "Oh no!",
                              "It seems Kelvane has crashed. Sorry about that! You can help us identify and fix the "
                              "issue by sending anonymous crash data to our development team.",
                              "Send...", "Cancel", nullptr, done);
                      }) == 1;
    // Cancel discards the report at once; after Send... it is kept for the caller until
    // previousCrashReportShown() is called.
    if (!send)
        previousCrashReportShown();
    return send;
}
} // namespace KV::ExceptionHandling
