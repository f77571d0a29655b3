/*
 * Keeps one JUCE device manager running and brings its sample rate in line with the project.
 * Construction registers for rate messages, adds the device types and opens the device from the
 * saved state; destruction stops the messages before it closes the device. A rate change arrives
 * as a message without a value, is read from the sample rate handler and ends in
 * setDeviceSampleRate(), which reports a refusal by throwing.
 */
#include "Components/AudioDevice/KvAudioDeviceHandler.h"

#include <cstdlib>

#include "Components/AudioDevice/KvNullAudioIODevice.h"
#include "Components/AudioDevice/KvNullAudioIODeviceType.h"
#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/KvFile.h"

namespace KV::Audio
{
namespace
{
// The comparison ignores case, so "null" works as well as "Null". An unset variable leaves the
// platform's device types in place.
bool isNullDeviceForced()
{
    const char* value = std::getenv(KvAudioDeviceHandler::DeviceTypeVariable);
    return value != nullptr && juce::String(value).equalsIgnoreCase(KvNullAudioIODevice::TypeName);
}

// Raises the audio device error with the device's text and throws, also when
// the error handler is not running, so a refused set-up never passes as done.
[[noreturn]] void raiseDeviceError(const juce::String& error_text, const KvSourceLocationInfo& location)
{
    using namespace KV::ErrorHandling;
    KvConditionVerifier<ErrorCode::Audio::DeviceError> verifier(error_text.toStdString());
    verifier.verify(location, false);
    verifier.throwError();
    // Reached only when throwError() returns; it keeps the [[noreturn]] promise.
    throw KvError(std::string(), verifier.getErrorData());
}
} // namespace

KvAudioDeviceHandler::KvAudioDeviceHandler()
{
    KV::Messaging::KvMessageHandler::registerMessageCallback(
        this, &KvAudioDeviceHandler::handleMessageProjectSampleRateChanged);
    initialiseAudioDevice();
    m_device_manager.addChangeListener(this);
}

KvAudioDeviceHandler::~KvAudioDeviceHandler()
{
    // Comes first, so that a late rate message cannot reopen the device that is being closed.
    stopListening();
    m_device_manager.closeAudioDevice();
    m_device_manager.removeChangeListener(this);
}

void KvAudioDeviceHandler::addDeviceTypes()
{
    // A type added before the first scan replaces the platform's types.
    if (!isNullDeviceForced())
        m_device_manager.getAvailableDeviceTypes();
    m_device_manager.addAudioDeviceType(std::make_unique<KvNullAudioIODeviceType>());
}

void KvAudioDeviceHandler::initialiseAudioDevice()
{
    addDeviceTypes();
    const auto state = readAudioDeviceState();
    // A missing file and one that does not parse both arrive as the "NULL" element. The manager
    // then gets no state and opens a default device.
    const bool has_state = !state->getTagName().equalsIgnoreCase("NULL");
    // The returned error is not examined: the default device is the fallback.
    m_device_manager.initialise(0, 2, has_state ? state.get() : nullptr, true, {}, nullptr);
}

juce::File KvAudioDeviceHandler::getAudioStateFile()
{
    return KV::Util::KvFile::getApplicationPath(KV::Util::KvFile::ApplicationPathType::UserData)
        .getChildFile(KV::Util::KvFile::AudioStateFilename);
}

std::unique_ptr<juce::XmlElement> KvAudioDeviceHandler::readAudioDeviceState()
{
    const juce::File file = getAudioStateFile();
    if (file.existsAsFile())
        if (auto document = juce::parseXML(file))
            return document;
    return std::make_unique<juce::XmlElement>("NULL");
}

void KvAudioDeviceHandler::saveAudioDeviceState()
{
    const auto state = m_device_manager.createStateXml();
    // JUCE returns null while no set-up has been chosen explicitly; a file saved earlier then
    // stays as it is.
    if (state == nullptr)
        return;
    KvSafeFileWriter::writeFile(getAudioStateFile(), state->toString().toStdString());
}

double KvAudioDeviceHandler::getDeviceSampleRate()
{
    if (auto* device = m_device_manager.getCurrentAudioDevice())
        return device->getCurrentSampleRate();
    return 0.0;
}

bool KvAudioDeviceHandler::setDeviceSampleRate(double sample_rate, bool force_restart)
{
    // The device manager is not safe to reconfigure from other threads.
    KV_ASSERT(juce::MessageManager::existsAndIsCurrentThread());
    // Zero passes this check, because JUCE reads a rate of 0 in a set-up as no preference.
    if (sample_rate < 0.0)
        return false;

    auto setup = m_device_manager.getAudioDeviceSetup();
    // JUCE ignores a set-up equal to that of the open device, so a forced restart needs its own
    // path. With the device at 48000, a call for 48000 with force_restart closes and reopens it;
    // without the flag the device keeps running.
    if (setup.sampleRate == sample_rate && force_restart)
    {
        const bool was_open = m_device_manager.getCurrentAudioDevice() != nullptr;
        // restartLastAudioDevice() acts only while no device is open, so the close has to come
        // first.
        m_device_manager.closeAudioDevice();
        m_device_manager.restartLastAudioDevice();
        // A device that was not open beforehand is no error when it is still missing afterwards.
        if (was_open && m_device_manager.getCurrentAudioDevice() == nullptr)
            raiseDeviceError("The audio device could not be restarted.", KV_SOURCE_LOCATION);
        return true;
    }

    setup.sampleRate = sample_rate;
    // The set-up is a copy with just the rate changed, so device and buffer size stay. Passing
    // true marks it as an explicit choice, which createStateXml() then includes.
    const juce::String error = m_device_manager.setAudioDeviceSetup(setup, true);
    if (error.isNotEmpty())
        raiseDeviceError(error, KV_SOURCE_LOCATION);
    return true;
}

void KvAudioDeviceHandler::logAudioDeviceInfo()
{
    const auto setup = m_device_manager.getAudioDeviceSetup();
    KV_LOG(Debug, Audio, "Current Audio Setup:");
    KV_LOG(Debug, Audio, " + Device Name: " << setup.outputDeviceName.toStdString());
    KV_LOG(Debug, Audio, " + Sample Rate: " << setup.sampleRate);
    KV_LOG(Debug, Audio, "--------------------");
    KV_LOG(Debug, Audio, "Current Audio Device Info:");
    if (auto* device = m_device_manager.getCurrentAudioDevice())
    {
        KV_LOG(Debug, Audio, " + Device Type: " << m_device_manager.getCurrentAudioDeviceType().toStdString());
        KV_LOG(Debug, Audio, " + Device Name: " << device->getName().toStdString());
        KV_LOG(Debug, Audio, " + Sample Rate: " << device->getCurrentSampleRate());
        KV_LOG(Debug, Audio, " + Last Error : " << device->getLastError().toStdString());
    }
    else
    {
        KV_LOG(Debug, Audio, " + Device is NULL.");
    }
}

void KvAudioDeviceHandler::handleMessageProjectSampleRateChanged(const MessageProjectSampleRateChanged&)
{
    // Without force_restart, a message that brings the same rate does not interrupt the sound.
    setDeviceSampleRate(KvSampleRateHandler::getSampleRate(), false);
}
} // namespace KV::Audio
