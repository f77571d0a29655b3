/*
 * Takes the application settings file through a first start, a good read, corrupt content and a
 * failed write. Tests edit the live record under the write lock, save it under the read lock and
 * then read the file back or damage it. A listener counts the change announcements and a recorder
 * the reported errors, so each test can check the record and the file as well as who was told.
 * Messages arrive asynchronously, so the queue has to be drained before a count means anything.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Source/Components/FileHandlers/ProjectFiles/KvProjectFilesTestSupport.h"
#include "Source/Infrastructure/ErrorHandler/KvErrorMessagesRecorder.h"
#include "Support/KvMessageThreadLock.h"

namespace
{
using namespace KV::Test::ProjectFileErrorCodes;
using KV::Data::KvDisplayUnits;
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::Test::captureError;


using SettingsChanged =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ApplicationSettingsChanged, KV::Messaging::KvMessageEmptyPayload>;
// Any message the tests post themselves to learn that everything posted before has arrived.
using Marker = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ProjectMetadataChanged,
                                        KV::Messaging::KvMessageEmptyPayload>;

// Counts settings announcements from its construction on. The markers it posts to itself are
// counted apart, so they don't disturb that number.
class KvMessageCounter : public KV::Messaging::KvMessageListener<KvMessageCounter>
{
public:
    KvMessageCounter()
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvMessageCounter::onSettings);
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvMessageCounter::onMarker);
    }
    // Stops listening in the destructor's body, while the counters still exist for a callback to
    // use.
    ~KvMessageCounter() override { stopListening(); }

    // Delivers everything posted so far.
    bool drain()
    {
        // The target is taken before the marker is posted. Once the marker is counted, the
        // messages queued ahead of it have been delivered too, so a count of 0 means that none was
        // sent and not that one is still on its way.
        const int target = m_markers.load() + 1;
        KV::Messaging::KvMessageHandler::postMessageAsync(new Marker());
        return KV::Test::pumpMessageLoopUntil([this, target] { return m_markers.load() >= target; });
    }
    int settingsChanged() const { return m_settings.load(); }

private:
    void onSettings(const SettingsChanged&) { ++m_settings; }
    void onMarker(const Marker&) { ++m_markers; }
    std::atomic<int> m_settings{0};
    std::atomic<int> m_markers{0};
};

class KvApplicationSettingsFileTest : public KV::Test::KvProjectFilesTest
{
protected:
    juce::File settingsFile() const { return m_user_data.getChildFile("Kelvane").getChildFile("app_settings.json"); }
    KV::Data::KvApplicationSettings& live() { return m_handler.getApplicationSettings(); }

    // The settings file is written on the message thread (by the settings
    // dialog, at the end), which only tries the lock.
    void write()
    {
        // Saving only reads the record, so read access is enough. The lock ends with this scope.
        const KV::Test::KvMessageThreadLock lock(AccessType::Read, KV_SOURCE_LOCATION);
        m_files.writeApplicationSettingsFile();
    }

    // Changes the live record as the settings dialog does, under the write lock.
    void change(const std::function<void(KV::Data::KvApplicationSettings&)>& edit)
    {
        // The lock is released when this returns, so a test can call write() straight after an
        // edit.
        const KV::Test::KvMessageThreadLock lock(AccessType::Write, KV_SOURCE_LOCATION);
        edit(live());
    }

    KV::Test::KvErrorMessagesRecorder m_errors;
    // Built with the fixture, so it also counts what a test's own edits and saves would announce.
    KvMessageCounter m_messages;
};

TEST_F(KvApplicationSettingsFileTest, FirstStartHasNoFileAndTellsNobody)
{
    ASSERT_FALSE(settingsFile().exists());
    EXPECT_EQ(KvProjectFileHandler::getApplicationSettingsFile(), settingsFile());
    EXPECT_EQ(captureError([&] { m_files.readApplicationSettingsFile(); }).code, ReadingDefaultProjectFailed);
    ASSERT_TRUE(m_messages.drain());
    EXPECT_EQ(m_messages.settingsChanged(), 0);
    EXPECT_EQ(m_errors.reportedErrors(), 0) << "logged only, not shown";

    // The repair the project handler makes: the record written as it is.
    write();
    EXPECT_TRUE(settingsFile().existsAsFile());
}

TEST_F(KvApplicationSettingsFileTest, GoodFileIsReadIntoTheRecordAndAnnounced)
{
    change(
        [](auto& settings)
        {
            KV::Test::setStored(settings.m_general_settings.m_display_units, KvDisplayUnits::Imperial);
            settings.m_recent_projects = {"/music/a.groove", "/music/b.groove"};
        });
    write();

    // Resets the record in memory while the file keeps Imperial and two projects. What the read
    // brings back can then come only from the file, and the assertion below makes sure the reset
    // took effect.
    change(
        [](auto& settings)
        {
            settings.assignFrom(KV::Data::KvApplicationSettings());
            settings.m_recent_projects.clear();
        });
    ASSERT_EQ(live().m_general_settings.m_display_units.get(), KvDisplayUnits::Metric);

    m_files.readApplicationSettingsFile();
    EXPECT_EQ(live().m_general_settings.m_display_units.get(), KvDisplayUnits::Imperial);
    EXPECT_EQ(live().m_recent_projects, (std::vector<std::string>{"/music/a.groove", "/music/b.groove"}));
    ASSERT_TRUE(m_messages.drain());
    // The one announcement belongs to the read: the two edits and the save before it add none.
    EXPECT_EQ(m_messages.settingsChanged(), 1);
}

TEST_F(KvApplicationSettingsFileTest, CorruptFileKeepsThePreviousValuesAndIsNotRewritten)
{
    // Values that differ from the defaults, so that a failed read which reset the record would be
    // noticed.
    change(
        [](auto& settings)
        {
            KV::Test::setStored(settings.m_general_settings.m_display_units, KvDisplayUnits::Imperial);
            settings.m_recent_projects = {"/music/keep.groove"};
        });
    write();
    const std::string good = settingsFile().loadFileAsString().toStdString();

    // Valid JSON without any settings, text that is no JSON, and a real file broken off halfway,
    // which starts out well and fails only later.
    const std::string cases[] = {
        "{}",
        "not json at all",
        good.substr(0, good.size() / 2),
    };
    for (const auto& text : cases)
    {
        SCOPED_TRACE(text.substr(0, 40));
        KV::Test::writeBytes(settingsFile(), text);
        EXPECT_TRUE(KV::Test::failsInWrapper([this] { m_files.readApplicationSettingsFile(); }));
        EXPECT_EQ(live().m_general_settings.m_display_units.get(), KvDisplayUnits::Imperial);
        EXPECT_EQ(live().m_recent_projects, std::vector<std::string>{"/music/keep.groove"});
        EXPECT_EQ(settingsFile().loadFileAsString().toStdString(), text) << "a read never writes";
        // A failed read must not leave the project data lock held by this thread.
        EXPECT_EQ(KvProjectDataLock::getCurrentAccessType(), KV::ProjectHandling::AccessType::Unknown);
    }
    ASSERT_TRUE(m_messages.drain());
    EXPECT_EQ(m_messages.settingsChanged(), 0);
}

TEST_F(KvApplicationSettingsFileTest, FailedWriteKeepsTheOldFile)
{
    write();
    const std::string before = settingsFile().loadFileAsString().toStdString();
    // Makes the record differ from the file, so that a write that went through would change the
    // text compared at the end.
    change([](auto& settings)
           { KV::Test::setStored(settings.m_general_settings.m_display_units, KvDisplayUnits::Imperial); });
    KvSafeFileWriter::setWriteLimitForTesting(10);
    // An expectation and not an assertion: a failed assertion would leave the test here, and the
    // static write limit would stay in force for later tests.
    EXPECT_EQ(captureError([&] { write(); }).code, FileWrite);
    KvSafeFileWriter::setWriteLimitForTesting(-1);
    EXPECT_EQ(settingsFile().loadFileAsString().toStdString(), before);
}
} // namespace
