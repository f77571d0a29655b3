/*
 * Checks the preview settings, a record of stylus and cartridge. Its assignFrom differs from that
 * of the layout and analysis settings: clients get no notification, and the posted message does
 * not carry the origin. Reading from JSON accepts a cartridge name only if it matches exactly and
 * is in the pool; otherwise the item keeps what it held.
 */
#include "KvSettingsTestEnvironment.h"

#include "Components/ProjectData/ProjectSettings/KvPreviewSettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace KV::Data;
using KV::Messaging::KvMessageId;
using KV::Test::KvRecordingClient;
using KV::Test::KvSettingsMessageRecorder;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

using KV::Test::silent;
using KV::Test::setter;

class KvPreviewSettingsTest : public KV::Test::KvSettingsTestEnvironment
{
};

TEST_F(KvPreviewSettingsTest, SwappedValuesHashDifferently)
{
    KvPreviewSettings first;
    KvPreviewSettings second;
    // The records differ in both items. The hash has to reflect which value sits in which item, so
    // a mere sum of the two would not be enough.
    first.m_preview_stylus.set(KvPreviewStylus::SuperFine, silent, setter);
    first.m_preview_cartridge.set(KvPreviewCartridge::MovingMagnet, silent, setter);
    second.m_preview_stylus.set(KvPreviewStylus::Spherical, silent, setter);
    second.m_preview_cartridge.set(KvPreviewCartridge::MovingCoil, silent, setter);
    EXPECT_NE(first.getHash(), second.getHash());
    second = first;
    EXPECT_EQ(first.getHash(), second.getHash());
}

TEST_F(KvPreviewSettingsTest, AssignFromNotifiesNobodyAndPostsOnePayloadlessMessagePerOrigin)
{
    KV::Test::KvMessagingTestEnvironment messaging;
    KvSettingsMessageRecorder messages;
    KvPreviewSettings target;
    KvPreviewSettings source;
    source.m_preview_cartridge.set(KvPreviewCartridge::StrainGauge, silent, setter);
    std::vector<KvSettingsMessageRecorder::Received> expected;
    // Goes through every origin, so an origin added to the enum is covered without a change here.
    for (const auto origin : KV::Enum::values<SettingsChangeOrigin>())
    {
        KvRecordingClient client;
        target.assignFrom(source, origin);
        EXPECT_EQ(client.count(), 0u);
        // The origin decides only whether a message is posted. The message has no payload, so the
        // recorder lists it with NoMessage whatever origin was passed.
        if (origin != SettingsChangeOrigin::NoMessage)
            expected.push_back({KvMessageId::PreviewSettingsChanged, SettingsChangeOrigin::NoMessage});
    }
    EXPECT_EQ(target.m_preview_cartridge.get(), KvPreviewCartridge::StrainGauge);
    ASSERT_TRUE(messages.waitFor(expected.size()));
    EXPECT_EQ(messages.received(), expected);
}

TEST_F(KvPreviewSettingsTest, CartridgeNamesAreMatchedExactlyAndAgainstThePool)
{
    struct Case
    {
        const char* name;
        KvPreviewCartridge expected;
    };
    const Case cases[] = {{"MovingIron", KvPreviewCartridge::MovingCoil},
                          {"movingCoil", KvPreviewCartridge::MovingCoil},
                          {"StrainGauge", KvPreviewCartridge::StrainGauge}};
    for (const auto& c : cases)
    {
        KvPreviewSettings settings;
        // MovingCoil is not the default, which is MovingMagnet. A refused name that reset the item
        // instead of leaving it would therefore be noticed.
        settings.m_preview_cartridge.set(KvPreviewCartridge::MovingCoil, silent, setter);
        const std::string text = KV::Test::toJson("preview", settings);
        // The text is read back into the record that wrote it, so the old value is present when
        // the name is refused. The quotes in the search text limit the match to the whole name.
        KV::Test::fromJson("preview", KV::Test::replaced(text, "\"MovingCoil\"", std::string("\"") + c.name + "\""),
                           settings);
        EXPECT_EQ(settings.m_preview_cartridge.get(), c.expected) << c.name;
    }
}
} // namespace
