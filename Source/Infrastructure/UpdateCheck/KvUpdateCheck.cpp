/*
 * Sends this machine's identifiers and version to the update server and decides from the short
 * reply whether a newer release exists. The parameterless check supplies the configured address,
 * the system's values and the default time-out to the full check, which posts the request, filters
 * the answer and parses both versions with the same function. The functions keep no state between
 * calls. A failed check and an up-to-date program both give false; only the log tells them apart.
 */
#include "Infrastructure/UpdateCheck/KvUpdateCheck.h"

#include "Infrastructure/Common/KvApplicationVersionInfo.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/Network/KvHttpPost.h"
#include "Logging/KvLog.h"
#include "Utilities/KvUtf8Text.h"

#include <cstdint>
#include <string>

namespace KV::Util
{
namespace
{
constexpr int DefaultTimeoutMs = 5000;
// A version text is a few bytes; anything longer is not an answer.
constexpr std::size_t MaxReplyBytes = 64;

// The value of the first "key : value" line of the processor table.
juce::String cpuInfoValue(const juce::StringArray& lines, const juce::String& key)
{
    // The key must match whole after trimming, so "model" does not pick up "model name". The table
    // repeats its keys for each processor, and the first match wins. Colons within the value are
    // kept.
    for (const auto& line : lines)
        if (line.upToFirstOccurrenceOf(":", false, false).trim() == key)
            return line.fromFirstOccurrenceOf(":", false, false).trim();
    return {};
}

bool isDigits(const juce::String& text)
{
    // Six digits at most keep the number (999999) well within an int; signs and inner spaces are
    // refused.
    return text.isNotEmpty() && text.containsOnly("0123456789") && text.length() <= 6;
}
} // namespace

juce::String KvUpdateCheckParameters::orNotAvailable(const juce::String& value)
{
    return value.isEmpty() ? juce::String("N/A") : value;
}

juce::String KvUpdateCheckParameters::deviceId(const juce::File& dmi_folder, const juce::String& cpu_info)
{
    // Each file as it reads, line end included; an unreadable one adds nothing.
    const auto read = [&dmi_folder](const char* name) { return dmi_folder.getChildFile(name).loadFileAsString(); };
    // Linux normally lets only root read the board serial, so an ordinary user's id usually rests
    // on the BIOS fields, and the same machine can give another id under root.
    juce::String data = read("board_serial");
    if (data.isEmpty())
        data = read("bios_date") + read("bios_release") + read("bios_vendor") + read("bios_version");
    const auto lines = juce::StringArray::fromLines(cpu_info);
    // The hash covers the joined text, so changing the order or the set of these fields changes
    // the id of every machine.
    data += cpuInfoValue(lines, "cpu family") + cpuInfoValue(lines, "model") + cpuInfoValue(lines, "model name") +
            cpuInfoValue(lines, "vendor_id");
    // The hash is signed; the cast avoids a minus sign, so -1 would be sent as
    // 18446744073709551615.
    return juce::String(static_cast<std::uint64_t>(data.hashCode64()));
}

KvUpdateCheckParameters KvUpdateCheckParameters::fromSystem()
{
    // JUCE 7 replaced the list of device identifiers by one stable id.
    return {juce::SystemStats::getOperatingSystemName(),
            orNotAvailable(deviceId(juce::File("/sys/class/dmi/id"), juce::File("/proc/cpuinfo").loadFileAsString())),
            orNotAvailable(juce::SystemStats::getDeviceDescription()),
            orNotAvailable(juce::SystemStats::getCpuModel()),
            KvApplicationVersionInfo::VersionText};
}

std::optional<std::tuple<int, int, int>> parseReleaseVersion(const juce::String& text)
{
    // Empty tokens are kept, so "1..2" also has three parts and is refused by the digit test.
    // "1.10.3" with a line end gives (1, 10, 3).
    const auto parts = juce::StringArray::fromTokens(text.trimEnd(), ".", "");
    if (parts.size() != 3 || !isDigits(parts[0]) || !isDigits(parts[1]) || !isDigits(parts[2]))
        return std::nullopt;
    return std::make_tuple(parts[0].getIntValue(), parts[1].getIntValue(), parts[2].getIntValue());
}

bool checkForUpdate()
{
    juce::String address = KV::Config::DefaultUpdateCheckAddress;
    // The default address stands when the configuration item is not found.
    if (const auto* item = KV::Config::findConfigItem<25>())
        address = item->get();
    return checkForUpdate(address, KvUpdateCheckParameters::fromSystem(), DefaultTimeoutMs);
}

bool checkForUpdate(const juce::String& address, const KvUpdateCheckParameters& parameters, int timeout_ms)
{
    const juce::URL url = juce::URL(address)
                              .withParameter("os_id", parameters.os_id)
                              .withParameter("device_id", parameters.device_id)
                              .withParameter("machine_id", parameters.machine_id)
                              .withParameter("cpu_id", parameters.cpu_id)
                              .withParameter("version", parameters.version);

    const auto answer = KvHttpPost::send(url, timeout_ms, MaxReplyBytes);
    const int status = answer.status;
    const bool reply_refused = answer.refused;
    const std::string& body = answer.body;
    const juce::String reply = KV::Util::KvUtf8Text::toText(std::string_view(body.data(), body.size()));

    // A refused reply fails the check even with status 200. A reply of white space alone passes
    // here and fails at the parsing below.
    if (status != 200 || reply.isEmpty() || reply_refused)
    {
        KV_LOG(Debug, General, "(" << "checkForUpdate" << "):" << "HTTP status " << status);
        KV_LOG(Warning, General, "(" << "checkForUpdate" << "):" << "Update check failed.");
        return false;
    }

    const auto newest = parseReleaseVersion(reply);
    const auto own = parseReleaseVersion(parameters.version);
    // Only a reply that is a version goes into the log, never server text as it came.
    if (newest)
        KV_LOG(Debug, General, "Current version reported from homepage: " << reply.trimEnd().toStdString());
    else
        KV_LOG(Debug, General, "Reply of the homepage is no version (" << static_cast<unsigned long>(body.size())
                                                                       << " bytes).");
    // The program's own version must parse too; without both there is nothing to compare.
    if (!newest || !own)
    {
        KV_LOG(Warning, General, "(" << "checkForUpdate" << "):" << "Kelvane version parsing failed.");
        return false;
    }
    // Tuples compare as numbers from the left: 1.10.0 is newer than 1.9.9, which a text comparison
    // would get wrong.
    if (*newest > *own)
    {
        KV_LOG(Info, General, "(" << "checkForUpdate" << "):" << "Kelvane update available.");
        return true;
    }
    KV_LOG(Info, General, "(" << "checkForUpdate" << "):" << "Kelvane version is latest.");
    return false;
}
} // namespace KV::Util
