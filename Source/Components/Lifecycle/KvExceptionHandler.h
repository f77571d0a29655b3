#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <string>

#include "Exceptions/ExceptionHandlerHolder.h"
#include "Infrastructure/Logging/KvLogHelper.h"

namespace KV::ExceptionHandling
{
// Collects crash information. On a fatal signal (SIGFPE, SIGILL, SIGSEGV,
// SIGBUS, SIGABRT, SIGSYS) the handler writes the crash report into the
// application log and into the report file of the temporary data folder, and
// the process then dies by that signal. The handler does only what is safe
// inside a signal handler: the report's constant parts and both files are
// prepared when it is registered. The offer to send a crash log is made at
// the next start (the start cookie and the report left behind tell of the
// crash), never from the handler.
class KvExceptionHandler
{
public:
    static constexpr const char* CrashReportFilename = "crash_report.log";
    // The report a crashed run left, set aside at the next start before the
    // report file is reused; kept until the crash box has shown it.
    static constexpr const char* PreviousCrashReportFilename = "crash_report_previous.log";

    // Prepares the report for the current log file and the temporary data
    // folder, and installs the handler. Called once by the start-up sequence.
    static void registerExceptionHandler();
    // The same with the files given (an empty log file writes the report
    // file only). A report left there by an earlier run is set aside for
    // getPreviousCrashReport() before the file is reused.
    static void registerExceptionHandler(const juce::File& report_folder, const juce::File& log_file);

    // Installs the handler for the calling thread too (its alternate signal
    // stack); does nothing before registerExceptionHandler, so tests and
    // sanitizers keep their own signal handling.
    static void registerThreadExceptionHandler()
    {
        if (auto* install = m_install_for_thread.load())
            install();
    }

    // The provider's file name; empty, as no provider is installed.
    static std::string getHandlerFileName();

    // The report of the last crash not yet shown; empty when there is none.
    static std::string getPreviousCrashReport();
    // The file holding that report (may be gone); for the crash-log dialog.
    static juce::File getPreviousCrashReportFile();
    // The previous report has been shown: it is deleted.
    static void previousCrashReportShown();

    // The crash callback: the report in the order "Crash information", the
    // system information, "Stack" and the stack.
    static void onCrash(void*);
    static void logSystemInformation();
    static void logVirtualMemoryTable();

    // Offers the crash log at the next start: the "Oh no!" box, unless
    // dialogs are suppressed or the run is unattended (configuration item 23),
    // which is logged instead. True when the user chose "Send...": the
    // previous report is then kept for the crash-log dialog, whose closing
    // lets it go; any other answer deletes it at once.
    static bool showCrashDialog();

private:
    static void installHandler();

    static KV::Logging::KvLogHelper m_log_helper;
    static Orlisk::Lib::ExceptionHandling::ExceptionHandlerHolder m_exception_handler;
    static std::string m_previous_report;
    static juce::File m_previous_report_file;
    // Set by registerExceptionHandler; threads of every layer call through it.
    static inline std::atomic<void (*)()> m_install_for_thread{nullptr};
};
} // namespace KV::ExceptionHandling
