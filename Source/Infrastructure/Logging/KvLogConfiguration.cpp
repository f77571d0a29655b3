/*
 * Sets up easylogging++ for one run of the application. setupLogging picks the paths, starts a new
 * log file, deletes surplus old ones, applies the configuration file or the built-in defaults, and
 * then writes a banner. The paths and the found flag are kept in static members that the later
 * steps and the getters read, so setupLogging has to run before them.
 */
#include "Infrastructure/Logging/KvLogConfiguration.h"

#include "Infrastructure/Common/KvApplicationVersionInfo.h"
#include "Logging/KvLog.h"
#include "Utilities/KvFile.h"

#include <easylogging++.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace KV::Logging
{
namespace
{
// Local time at a fixed width, so that sorting by name also sorts by time: 5 March 2024, 14:07:09
// gives 20240305-140709.
juce::String startTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof(text), "%Y%m%d-%H%M%S", &local);
    return text;
}
} // namespace

void KvLogConfiguration::setupLogging()
{
    m_config_file_found = false;
    m_config_filename = getLogConfigurationFile().getFullPathName().toStdString();
    m_log_filename = createLogFile().getFullPathName().toStdString();
    // Runs after the new file is created, so this run's log counts towards the limit.
    removeOldLogFiles();

    el::Configurations configurations;
    if (!m_config_filename.empty() && juce::File(m_config_filename).existsAsFile())
    {
        configurations.parseFromFile(m_config_filename);
        // The log always goes to this run's file, whatever the file names.
        configurations.set(el::Level::Global, el::ConfigurationType::Filename, m_log_filename);
        m_config_file_found = true;
    }
    else
    {
        setDefaultLogConfiguration(configurations);
    }
    // Without this flag easylogging++ aborts the application when a fatal message is logged.
    el::Loggers::addFlag(el::LoggingFlag::DisableApplicationAbortOnFatalLog);
    el::Loggers::reconfigureLogger("default", configurations);
    el::Loggers::reconfigureAllLoggers(configurations);
    // Comes last so that the banner is written under the new configuration.
    logStartBanner();
}

juce::File KvLogConfiguration::getLogConfigurationFile()
{
    const auto folder = KV::Util::KvFile::getApplicationDataDirectory();
    // With no application data folder the result is an empty file, whose empty path sends
    // setupLogging to the defaults.
    return folder == juce::File() ? juce::File() : folder.getChildFile("logging.conf");
}

juce::File KvLogConfiguration::getLogDirectory()
{
    return KV::Util::KvFile::getUserDataDirectory().getChildFile("log");
}

juce::File KvLogConfiguration::createLogFile()
{
    return createLogFile(startTimeText());
}

juce::File KvLogConfiguration::createLogFile(const juce::String& start_time_text)
{
    const auto folder = getLogDirectory();
    if (!folder.isDirectory())
        folder.createDirectory();

    const juce::String name = juce::String(LogFilePattern).replace("@", start_time_text);
    juce::File file = folder.getChildFile(name);
    // A second start within the same second gets a suffix: if X.log is taken, X-1.log is tried,
    // then X-2.log. Each try starts from the original name, so suffixes do not pile up. The link
    // test also catches a link whose target is gone, for which exists() is false.
    for (int suffix = 1; file.exists() || file.isSymbolicLink(); ++suffix)
        file = folder.getChildFile(name.upToLastOccurrenceOf(".log", false, false) + "-" + juce::String(suffix) + ".log");
    file.create();
    return file;
}

void KvLogConfiguration::removeOldLogFiles()
{
    const auto folder = getLogDirectory();
    if (!folder.isDirectory())
        return;

    const juce::String wildcard = juce::String(LogFilePattern).replace("@", "*");
    auto files = folder.findChildFiles(juce::File::findFiles, false, wildcard);
    std::vector<juce::File> sorted(files.begin(), files.end());
    // The extension is left out because '-' sorts before '.': with it, X-1.log would come before
    // the older X.log.
    std::sort(sorted.begin(), sorted.end(), [](const juce::File& a, const juce::File& b) {
        return a.getFileNameWithoutExtension().toStdString() < b.getFileNameWithoutExtension().toStdString();
    });
    // The cast to int lets the result go negative when there are fewer files than the limit, and
    // the loop then does nothing. With three files too many, indexes 0 to 2 go, the earliest
    // names.
    const auto excess = static_cast<int>(sorted.size()) - MaximumLogFiles;
    for (int i = 0; i < excess; ++i)
        KV::Util::KvFile::deleteFile(sorted[static_cast<std::size_t>(i)], false);
}

juce::Array<juce::File> KvLogConfiguration::getLogFiles()
{
    const auto folder = getLogDirectory();
    if (!folder.isDirectory())
        return {};
    // Takes every .log file directly in the folder, not just those that match LogFilePattern.
    return folder.findChildFiles(juce::File::findFiles, false, "*.log");
}

// Needs m_log_filename to be set already. The DataLock filter is added only on this path, not when
// a configuration file is used.
void KvLogConfiguration::setDefaultLogConfiguration(el::Configurations& configurations)
{
    configurations.set(el::Level::Global, el::ConfigurationType::ToFile, "true");
    configurations.set(el::Level::Global, el::ConfigurationType::Format,
                       "%datetime{%M%d%y %H:%m:%s,%g} %levshort %msg");
    configurations.set(el::Level::Global, el::ConfigurationType::Filename, m_log_filename);
    configurations.set(el::Level::Global, el::ConfigurationType::ToStandardOutput, "false");
    KvLogger::addModuleFilter(LogModule::DataLock);
}

void KvLogConfiguration::logStartBanner()
{
    using Version = KV::Util::KvApplicationVersionInfo;
    KV_LOG(Info, Logger, "------------------------------------------------------");
    KV_LOG(Info, Logger, "Application Kelvane is starting ...");
    KV_LOG(Info, Logger, " ");
    if (m_config_file_found)
    {
        KV_LOG(Info, Logger, "Log configuration file: " << m_config_filename);
    }
    else
    {
        // The path is logged even though nothing was found there, to show where a configuration
        // file was looked for.
        KV_LOG(Info, Logger, "Log configuration file not found: " << m_config_filename);
        KV_LOG(Info, Logger, "Use default values to logging instead.");
    }
    KV_LOG(Info, Logger, "App version     : " << Version::VersionText);
    KV_LOG(Info, Logger, "Dev stage       : " << Version::DevelopmentStage);
    KV_LOG(Info, Logger, "Version hash    : " << Version::VersionHash);
    KV_LOG(Info, Logger, "Version counter : " << Version::VersionCounter);
}

// Gives the path that was looked for, whether or not the file exists; isConfigFileFound tells the
// two cases apart.
std::string KvLogConfiguration::getConfigFilename()
{
    return m_config_filename;
}

std::string KvLogConfiguration::getLogFilename()
{
    return m_log_filename;
}

bool KvLogConfiguration::isConfigFileFound()
{
    return m_config_file_found;
}
} // namespace KV::Logging
