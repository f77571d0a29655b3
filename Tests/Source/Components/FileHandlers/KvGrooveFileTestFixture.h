#pragma once

#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include "Source/Infrastructure/ConfigManagement/KvConfigTestFixture.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

namespace KV::Test
{
// A running error handler and configuration, a fresh folder for the files,
// and the groove of a short spiral with moving walls.
class KvGrooveFileTestFixture : public KvConfigTestFixture
{
protected:
    void SetUp() override
    {
        m_environment.emplace();
        KvConfigTestFixture::SetUp();
        m_folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("kv_groove_file_" + juce::Uuid().toString());
        ASSERT_TRUE(m_folder.createDirectory());
    }

    void TearDown() override
    {
        KvSafeFileWriter::setWriteLimitForTesting(-1);
        m_folder.deleteRecursively();
        KvConfigTestFixture::TearDown();
        KV::ErrorHandling::KvErrorHandler::clearErrors(
            KV_SOURCE_LOCATION, KV::ErrorHandling::KvErrorHandler::ClearingStrategy::All, KV::ErrorHandling::KvError());
        m_environment.reset();
    }

    juce::File file(const char* name) const { return m_folder.getChildFile(name); }

    // start radius 146 mm, 100 samples per turn, pitch 0.1 mm, walls ±0.01 mm.
    static KV::Data::KvGrooveBuffer makeGroove(int samples, double sample_rate = 96000.0)
    {
        KV::Data::KvGrooveBuffer groove(samples);
        groove.start_radius = 146.0f;
        groove.samples_per_revolution = 100;
        groove.sample_rate = sample_rate;
        for (int i = 0; i < samples; ++i)
        {
            groove.setSample(0, i, 0.01f * std::sin(0.05f * static_cast<float>(i)));
            groove.setSample(1, i, 0.01f * std::cos(0.07f * static_cast<float>(i)));
            groove.setSample(2, i, 0.1f);
            groove.setSample(3, i, 0.03f);
        }
        groove.processRadius(0, samples);
        return groove;
    }

    // The error code of the KvError the action throws; 0 when it throws none.
    static int errorCodeOf(const std::function<void()>& action)
    {
        try
        {
            action();
        }
        catch (const KV::ErrorHandling::KvError& error)
        {
            return error.getErrorCode();
        }
        return 0;
    }

    // For a death test's statement: runs the action with the process's
    // address space limited to what it maps now plus 512 MiB, then ends the
    // process with the error code the action raised (0: none). Beyond the
    // limit every allocation fails, in every build and on any machine, so a
    // reader that sized a buffer for a stated count before checking it does
    // not end with the count's error. (TearDown does not run here: the
    // folder is removed first.)
    [[noreturn]] void exitWithErrorCodeUnderMemoryLimit(const std::function<void()>& action) const
    {
        long mapped_pages = 0;
        std::ifstream("/proc/self/statm") >> mapped_pages;
        const rlim_t limit = static_cast<rlim_t>(mapped_pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                             (rlim_t{512} << 20);
        const rlimit address_space{limit, limit};
        if (mapped_pages <= 0 || setrlimit(RLIMIT_AS, &address_space) != 0)
            std::_Exit(255);
        const int code = errorCodeOf(action);
        m_folder.deleteRecursively();
        std::_Exit(code);
    }

    static std::vector<std::uint8_t> bytesOf(const juce::File& source)
    {
        juce::MemoryBlock block;
        source.loadFileAsData(block);
        const auto* data = static_cast<const std::uint8_t*>(block.getData());
        return std::vector<std::uint8_t>(data, data + block.getSize());
    }

    // A copy of the file in the test folder with `size` bytes at `offset`
    // replaced, or (without bytes) cut to `offset` bytes.
    juce::File patchedCopy(const juce::File& source, std::size_t offset, const void* bytes = nullptr,
                           std::size_t size = 0) const
    {
        juce::MemoryBlock block;
        source.loadFileAsData(block);
        if (bytes == nullptr)
            block.setSize(std::min(offset, block.getSize()));
        else
            std::memcpy(static_cast<char*>(block.getData()) + offset, bytes, size);
        const juce::File copy = m_folder.getChildFile("patched" + source.getFileExtension());
        copy.replaceWithData(block.getData(), block.getSize());
        return copy;
    }

    std::optional<KvMessagingTestEnvironment> m_environment;
    juce::File m_folder;
};
} // namespace KV::Test
