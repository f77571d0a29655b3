/*
 * Runs the audio device handler against a null output device, so that opening, saving, restoring
 * and changing the rate can be checked without sound hardware. The fixture selects the device type
 * through an environment variable before a test builds its handler. Settings pass from one handler
 * to the next through an XML state file. A rate change is either requested directly, with a
 * refusal coming back as an exception, or follows from the project rate once the message loop is
 * pumped.
 */
#include "Components/AudioDevice/KvAudioDeviceHandler.h"

#include "Components/AudioDevice/KvNullAudioIODevice.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Source/Infrastructure/Common/KvTemporaryHome.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using KV::Audio::KvAudioDeviceHandler;
using KV::Audio::KvNullAudioIODevice;

namespace
{
class KvAudioDeviceHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv(KvAudioDeviceHandler::DeviceTypeVariable, "Null", 1);
        KvNullAudioIODevice::setPacing(KvNullAudioIODevice::Pacing::Paused);
        KvNullAudioIODevice::setRefusedSampleRate(-1.0, {});
    }
    // The refused rate is set through a static call and outlives the handler, so it is undone here
    // even when a failed ASSERT ends a test early.
    void TearDown() override { KvNullAudioIODevice::setRefusedSampleRate(-1.0, {}); }

    juce::File stateFile() const { return KvAudioDeviceHandler::getAudioStateFile(); }

    // Members are built in this order before SetUp() and destroyed in reverse after TearDown(), so
    // the messaging outlives the other two, and all three outlive a handler local to a test body.
    KV::Test::KvMessagingTestEnvironment m_messaging;
    KV::Config::KvConfigItemDefinitions m_configuration;
    KV::Test::KvTemporaryHome m_home;
};

TEST_F(KvAudioDeviceHandlerTest, FirstStartOpensTheNullOutputAndSavesNothing)
{
    KvAudioDeviceHandler handler;
    auto* device = handler.getAudioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getName(), juce::String(KvNullAudioIODevice::DeviceName));
    EXPECT_EQ(device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ(device->getActiveInputChannels().countNumberOfSetBits(), 0);
    EXPECT_GT(handler.getDeviceSampleRate(), 0.0);
    handler.saveAudioDeviceState();
    EXPECT_FALSE(stateFile().exists()) << "no set-up was chosen yet";
    handler.logAudioDeviceInfo();
}

// A chosen rate is saved and restored by the next start.
TEST_F(KvAudioDeviceHandlerTest, SavedStateIsRestoredAtTheNextStart)
{
    {
        KvAudioDeviceHandler handler;
        ASSERT_TRUE(handler.setDeviceSampleRate(96000.0, false));
        handler.saveAudioDeviceState();
    }
    const auto document = juce::parseXML(stateFile());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->getTagName(), "DEVICESETUP");
    EXPECT_EQ(document->getStringAttribute("deviceType"), "Null");
    EXPECT_EQ(document->getDoubleAttribute("audioDeviceRate"), 96000.0);
    // The safe write leaves no temporary file beside the state file.
    EXPECT_EQ(stateFile().getParentDirectory().getNumberOfChildFiles(juce::File::findFiles), 1);

    // The first handler went with its scope, so the rate of 96000 has to come from the saved file.
    KvAudioDeviceHandler restored;
    EXPECT_EQ(restored.getDeviceSampleRate(), 96000.0);
}

// A missing, empty, unparsable or "NULL" state opens the default device.
TEST_F(KvAudioDeviceHandlerTest, UnusableStateFilesOpenTheDefaultDevice)
{
    // The last entry carries a usable rate under the NULL tag, so the rate check below shows that
    // its attributes are ignored as well.
    const std::vector<std::string> contents{"", "not xml <", "<null/>", "<NULL audioDeviceRate=\"96000\"/>"};
    for (const auto& content : contents)
    {
        SCOPED_TRACE(content);
        ASSERT_TRUE(stateFile().getParentDirectory().createDirectory());
        ASSERT_TRUE(stateFile().replaceWithText(content));
        // The result is dereferenced unchecked: even empty or unparsable text has to yield an
        // element, tagged NULL in upper or lower case.
        EXPECT_TRUE(KvAudioDeviceHandler::readAudioDeviceState()->getTagName().equalsIgnoreCase("NULL"));
        KvAudioDeviceHandler handler;
        ASSERT_NE(handler.getAudioDeviceManager().getCurrentAudioDevice(), nullptr);
        EXPECT_NE(handler.getDeviceSampleRate(), 96000.0);
    }
}

TEST_F(KvAudioDeviceHandlerTest, SampleRateRequests)
{
    KvAudioDeviceHandler handler;
    EXPECT_FALSE(handler.setDeviceSampleRate(-1.0, false));

    ASSERT_TRUE(handler.setDeviceSampleRate(48000.0, false));
    EXPECT_EQ(handler.getDeviceSampleRate(), 48000.0);
    // The same rate with a restart closes and reopens the device.
    EXPECT_TRUE(handler.setDeviceSampleRate(48000.0, true));
    EXPECT_NE(handler.getAudioDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ(handler.getDeviceSampleRate(), 48000.0);

    // Without an open device the rate reads 0, and logging has to cope with there being no device
    // to describe.
    handler.getAudioDeviceManager().closeAudioDevice();
    EXPECT_EQ(handler.getDeviceSampleRate(), 0.0);
    handler.logAudioDeviceInfo();
}

TEST_F(KvAudioDeviceHandlerTest, RefusedRateRaisesTheDeviceError)
{
    KvAudioDeviceHandler handler;
    ASSERT_TRUE(handler.setDeviceSampleRate(44100.0, false));
    // The refusal is set only after 44100 was accepted, so the handler starts normally and the
    // next request is a real change of rate.
    KvNullAudioIODevice::setRefusedSampleRate(88200.0, "88.2 kHz refused");
    try
    {
        handler.setDeviceSampleRate(88200.0, false);
        FAIL() << "a refused rate must throw";
    }
    catch (const KV::ErrorHandling::KvError& error)
    {
        EXPECT_EQ(error.getErrorCode(), 250);
        ASSERT_NE(error.getErrorData(), nullptr);
        // The device's own refusal text has to reach the error data, so that the cause is not lost
        // behind the code.
        EXPECT_NE(error.getErrorData()->getValuesText().find("88.2 kHz refused"), std::string::npos);
    }
}

// The device follows the project rate announced by the sample-rate holder.
TEST_F(KvAudioDeviceHandlerTest, DeviceFollowsTheProjectRate)
{
    KvAudioDeviceHandler handler;
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(88200.0));
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return handler.getDeviceSampleRate() == 88200.0; }));
}
} // namespace
