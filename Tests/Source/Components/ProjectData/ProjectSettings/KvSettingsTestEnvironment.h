#pragma once

#include <cereal/archives/json.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Components/ProjectData/ApplicationSettings/KvDisplayUnitsSource.h"
#include "Components/ProjectData/ApplicationSettings/KvGeneralSettings.h"
#include "Components/ProjectData/ProjectSettings/SettingsChangeOrigin.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadSettingsChanged.h"
#include "Source/Components/ProjectData/Typewrapper/KvProjectDataTestEnvironment.h"
#include "Source/Components/ProjectData/Typewrapper/KvRecordingClient.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvTestSupport.h"

namespace KV::Test
{
// Shorthands of the settings tests for how a value is set.
inline constexpr auto report = Orlisk::Typewrapper::ChangeOptions::SendNotification;
inline constexpr auto silent = Orlisk::Typewrapper::ChangeOptions::None;
inline constexpr auto setter = Orlisk::Typewrapper::ChangeSource::Setter;

// A dispatcher, an empty item-group tree, and the application's display
// units held by a general settings record of the test: changing its
// DisplayUnits reports the change as the application does.
class KvSettingsTestEnvironment : public KvProjectDataTestEnvironment
{
protected:
    void SetUp() override
    {
        KvProjectDataTestEnvironment::SetUp();
        m_general = std::make_unique<KV::Data::KvGeneralSettings>();
        m_previous_reader =
            KV::Data::KvDisplayUnitsSource::setReader([this]() { return m_general->m_display_units.get(); });
    }

    void TearDown() override
    {
        KV::Data::KvDisplayUnitsSource::setReader(m_previous_reader);
        m_general.reset();
        KvProjectDataTestEnvironment::TearDown();
    }

    // Sets the application's display units through the item's setter.
    void setApplicationDisplayUnits(bool metric)
    {
        m_general->m_display_units.set(metric ? KV::Data::KvDisplayUnits::Metric : KV::Data::KvDisplayUnits::Imperial,
                                       Orlisk::Typewrapper::ChangeOptions::SendNotification,
                                       Orlisk::Typewrapper::ChangeSource::Setter);
    }

    std::unique_ptr<KV::Data::KvGeneralSettings> m_general;

private:
    KV::Data::KvDisplayUnitsSource::Reader m_previous_reader;
};

// Marks the changes made while it lives as made in the layout settings dialog.
class KvLayoutDialogChanges
{
public:
    KvLayoutDialogChanges() : m_info(KV::Data::KvNotificationAction::LayoutSettingsDialog_General) {}

private:
    KV::Data::KvNotificationChangeInfo m_info;
};

using LayoutSettingsChangedMessage = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::LayoutSettingsChanged,
                                                              KV::Messaging::KvMessagePayloadSettingsChanged>;
using AnalysisSettingsChangedMessage = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::AnalysisSettingsChanged,
                                                                KV::Messaging::KvMessagePayloadSettingsChanged>;
using PreviewSettingsChangedMessage =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::PreviewSettingsChanged, KV::Messaging::KvMessageEmptyPayload>;

// Records the settings-changed messages in arrival order, as (id, origin);
// the preview message carries no origin and is recorded with NoMessage.
class KvSettingsMessageRecorder : public KV::Messaging::KvMessageListener<KvSettingsMessageRecorder>
{
public:
    struct Received
    {
        KV::Messaging::KvMessageId id;
        KV::Data::SettingsChangeOrigin origin;
        bool operator==(const Received&) const = default;
    };

    KvSettingsMessageRecorder()
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvSettingsMessageRecorder::onLayout);
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvSettingsMessageRecorder::onAnalysis);
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvSettingsMessageRecorder::onPreview);
    }
    ~KvSettingsMessageRecorder() override { stopListening(); }

    std::vector<Received> received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

    // Delivers what is queued until `count` messages arrived (or the time-out).
    bool waitFor(std::size_t count)
    {
        return pumpMessageLoopUntil([this, count]() { return received().size() >= count; });
    }

private:
    void onLayout(const LayoutSettingsChangedMessage& message) { add(message.id, message.getPayload().getOrigin()); }
    void onAnalysis(const AnalysisSettingsChangedMessage& message)
    {
        add(message.id, message.getPayload().getOrigin());
    }
    void onPreview(const PreviewSettingsChangedMessage& message)
    {
        add(message.id, KV::Data::SettingsChangeOrigin::NoMessage);
    }
    void add(KV::Messaging::KvMessageId id, KV::Data::SettingsChangeOrigin origin)
    {
        std::lock_guard lock(m_mutex);
        m_received.push_back({id, origin});
    }

    mutable std::mutex m_mutex;
    std::vector<Received> m_received;
};

// A record's JSON as the project documents write it: a root object with one
// member, numbers at full precision, indented by four blanks.
template <class Record>
std::string toJson(const char* name, const Record& record)
{
    std::ostringstream stream;
    {
        cereal::JSONOutputArchive archive(
            stream, cereal::JSONOutputArchive::Options(324, cereal::JSONOutputArchive::Options::IndentChar::space, 4));
        archive(cereal::make_nvp(name, record));
    }
    return stream.str();
}

template <class Record>
void fromJson(const char* name, const std::string& text, Record& record)
{
    std::istringstream stream(text);
    cereal::JSONInputArchive archive(stream);
    archive(cereal::make_nvp(name, record));
}

// The text with the first occurrence of `from` replaced by `to`.
inline std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto position = text.find(from);
    EXPECT_NE(position, std::string::npos) << from;
    if (position != std::string::npos)
        text.replace(position, from.size(), to);
    return text;
}
} // namespace KV::Test
