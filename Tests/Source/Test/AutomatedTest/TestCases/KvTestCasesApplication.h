#pragma once

#include "Source/Test/KvSelfTestApplication.h"

#include "Components/AudioController/KvIAudioController.h"
#include "Test/TestData/KvTestingDataFiles.h"
#include "Test/TestData/KvTestingPaths.h"

#include <string>
#include <vector>

namespace KV::Test
{
// The application in-process for the test-case classes: the test-data folder
// is the temporary home, so data sets name files the test writes there.
class KvTestCasesApplication : public KvSelfTestApplication
{
protected:
    void SetUp() override
    {
        KvSelfTestApplication::SetUp();
        m_saved_root = Util::KvTestingPaths::NextCloudRoot;
        Util::KvTestingPaths::setNextCloudRoot(m_components.home().getFullPathName().toStdString());
    }
    void TearDown() override
    {
        m_executor->setBeforeCommandHook({});
        Util::KvTestingPaths::setNextCloudRoot(m_saved_root);
        KvSelfTestApplication::TearDown();
    }

    // Tone files "audio/<name>" as one data set.
    Util::KvTestingDataFiles toneSet(const std::vector<std::string>& names, int samples)
    {
        toneFiles(names, samples);
        return Util::KvTestingDataFiles("tones", Util::KvTestDataLocation::CloudRoot, "audio", names);
    }

    static KvIAudioController* controller() { return InterfaceManager().getInterface<KvIAudioController>(); }

private:
    std::string m_saved_root;
};
} // namespace KV::Test
