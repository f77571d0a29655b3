#pragma once

#include <JuceHeader.h>

#include <string>

namespace el
{
class Configurations;
}

namespace KV::Logging
{
// Prepares the log at start-up: a new log file named after the start time, at
// most ten log files kept, easylogging++ configured from "logging.conf" or
// the defaults, and the start banner.
class KvLogConfiguration
{
public:
    static constexpr const char* LogFilePattern = "kelvane_@.log";
    static constexpr int MaximumLogFiles = 10;

    static void setupLogging();

    // "logging.conf" in the application-data folder (empty when that folder is missing).
    static juce::File getLogConfigurationFile();
    // The folder "log" in the user-data folder.
    static juce::File getLogDirectory();
    // Makes this run's log file. A second start within the same second gets
    // a numeric suffix instead of replacing the other run's live log.
    static juce::File createLogFile();
    // The same with a given start time text: starts within one second share it.
    static juce::File createLogFile(const juce::String& start_time_text);
    // Keeps the ten newest files named by the pattern; other files stay.
    static void removeOldLogFiles();
    // Every "*.log" file directly in the log folder (for the crash-log dialog).
    static juce::Array<juce::File> getLogFiles();
    static void setDefaultLogConfiguration(el::Configurations& configurations);
    static void logStartBanner();

    static std::string getConfigFilename();
    static std::string getLogFilename();
    static bool isConfigFileFound();

private:
    static inline std::string m_config_filename;
    static inline std::string m_log_filename;
    static inline bool m_config_file_found = false;
};
} // namespace KV::Logging
