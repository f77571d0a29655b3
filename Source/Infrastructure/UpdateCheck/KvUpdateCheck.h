#pragma once

#include <JuceHeader.h>

#include <optional>
#include <tuple>

namespace KV::Util
{
// What the update check tells the update server, in the order it is sent.
struct KvUpdateCheckParameters
{
    juce::String os_id;
    juce::String device_id;
    juce::String machine_id;
    juce::String cpu_id;
    juce::String version;

    // The values of this machine; "N/A" for what cannot be read.
    static KvUpdateCheckParameters fromSystem();
    // The machine's stable id as the framework forms it: the board's serial
    // number (else the BIOS's date, release, vendor and version), then the
    // processor's family, model, name and vendor, hashed. Read from the files
    // here: the framework reads them through child processes whose pipe it
    // closes twice, which can close a file another thread has just opened.
    static juce::String deviceId(const juce::File& dmi_folder, const juce::String& cpu_info);
    static juce::String orNotAvailable(const juce::String& value);
};

// Asks the update server (configuration item 25) once for the newest version
// and tells whether it is newer than this one. Blocks until the request has
// ended (at most a few seconds), so it runs on a worker thread.
bool checkForUpdate();

// The same against a given address, parameters and time-out. Only an HTTP 200
// reply whose body is a version "major.minor.patch" counts; versions compare
// part by part.
bool checkForUpdate(const juce::String& address, const KvUpdateCheckParameters& parameters, int timeout_ms);

// The three parts of a version text "major.minor.patch" (trailing white space
// allowed); nothing for any other text.
std::optional<std::tuple<int, int, int>> parseReleaseVersion(const juce::String& text);
} // namespace KV::Util
