#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <cereal/details/helpers.hpp>

#include "Source/Components/FileHandlers/KvFileHandlersTestSupport.h"

namespace KV::Test
{
// The class version every caller of the serializer gives.
inline constexpr std::int32_t DocumentClassVersion = 200;
// The code of a refused document.
inline constexpr int ProjectParsingFailed = 150;

// The line (from 1) where `part` first occurs in the text; 0 when it does not.
inline std::size_t lineOf(const std::string& text, const std::string& part)
{
    const auto position = text.find(part);
    if (position == std::string::npos)
        return 0;
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(position), '\n'));
}

inline std::string readDocumentText(const std::string& file_path)
{
    juce::MemoryBlock content;
    juce::File(file_path).loadFileAsData(content);
    return content.toString().toStdString();
}

inline void writeDocumentText(const std::string& file_path, const std::string& text)
{
    ASSERT_TRUE(juce::File(file_path).replaceWithData(text.data(), text.size()));
}

// The text with the first occurrence of `from` replaced; fails the test
// when `from` does not occur, so a table row cannot silently test nothing.
inline std::string replacedOnce(std::string text, const std::string& from, const std::string& to)
{
    const auto position = text.find(from);
    EXPECT_NE(position, std::string::npos) << "not in the document: " << from;
    if (position != std::string::npos)
        text.replace(position, from.size(), to);
    return text;
}

// How a load ended: the error record it raised (code -1 for none) and the
// text of the archive's exception (empty for none).
struct KvLoadOutcome
{
    KvRaisedError raised;
    std::string archive_error;
};

inline KvLoadOutcome runLoad(const std::function<void()>& load)
{
    KvLoadOutcome outcome;
    outcome.raised = captureError(
        [&]
        {
            try
            {
                load();
            }
            catch (const cereal::Exception& error)
            {
                outcome.archive_error = error.what();
            }
        });
    return outcome;
}
} // namespace KV::Test
