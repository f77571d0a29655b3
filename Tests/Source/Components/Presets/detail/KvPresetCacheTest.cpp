/*
 * Exercises the shared preset cache: its starting state, the hash kept with the stored settings,
 * the life of its single instance, and copying while another thread stores. An instance exists
 * only between createInstance and resetInstance, so each test creates one before asking for it.
 * Settings are compared by hash, which leaves the debug settings out.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>

#include "Components/Presets/detail/KvPresetCache.h"
#include "Source/Components/Presets/KvPresetDocumentFixture.h"
#include "Source/Components/Presets/KvPresetTestEnvironment.h"
#include "Support/KvBoundedThread.h"

namespace
{
using KV::Data::KvProjectSettings;
using KV::Preset::KvPresetCache;

class KvPresetCacheTest : public KV::Test::KvPresetTest
{
};

TEST_F(KvPresetCacheTest, StartsWithDefaultSettingsAndTheNullDefaultId)
{
    KvPresetCache::createInstance();
    const auto cache = KvPresetCache::getInstance();
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->getSettings().getHash(), KvProjectSettings().getHash());
    EXPECT_EQ(cache->getSettingsHash(), KvProjectSettings().getHash());
    EXPECT_TRUE(cache->getDefaultPresetId().isNull());
}

TEST_F(KvPresetCacheTest, StoresSettingsWithTheirHashIgnoringDebugSettingsInTheHash)
{
    KvPresetCache::createInstance();
    const auto cache = KvPresetCache::getInstance();
    KvProjectSettings filled;
    KV::Test::fillProjectSettings(filled);
    cache->setSettings(filled);
    EXPECT_EQ(cache->getSettingsHash(), filled.getHash());
    EXPECT_NE(cache->getSettingsHash(), KvProjectSettings().getHash());

    const auto before = cache->getSettingsHash();
    // Flips the flag, whatever its default, so the settings surely differ. The hash must stay as
    // it was, yet the new flag must still reach the cache.
    KV::Test::setStored(filled.m_debug_settings.m_debug_bypass_tracing, !filled.m_debug_settings.m_debug_bypass_tracing.get());
    cache->setSettings(filled);
    EXPECT_EQ(cache->getSettingsHash(), before);
    EXPECT_EQ(cache->getSettings().m_debug_settings.m_debug_bypass_tracing.get(), filled.m_debug_settings.m_debug_bypass_tracing.get());
}

TEST_F(KvPresetCacheTest, AResetKeepsHeldInstancesAndACreateStartsAfresh)
{
    KvPresetCache::createInstance();
    // This pointer shares ownership: the reset takes the instance away from later callers, while
    // the holder keeps a working object with its values.
    const auto held = KvPresetCache::getInstance();
    const KV::Util::KvUuid id;
    held->setDefaultPresetId(id);
    KvPresetCache::resetInstance();
    EXPECT_FALSE(KvPresetCache::getInstance());
    EXPECT_EQ(held->getDefaultPresetId(), id);

    KvPresetCache::createInstance();
    EXPECT_TRUE(KvPresetCache::getInstance()->getDefaultPresetId().isNull());
}

// One thread stores two settings in turn while another copies the snapshot:
// every copy is one of the two whole, never a mixture.
TEST_F(KvPresetCacheTest, CopiesAWholeSnapshotWhileAnotherThreadStores)
{
    KvPresetCache::createInstance();
    const auto cache = KvPresetCache::getInstance();
    const KvProjectSettings plain;
    KvProjectSettings filled;
    KV::Test::fillProjectSettings(filled);
    const auto plain_hash = plain.getHash();
    const auto filled_hash = filled.getHash();

    constexpr int rounds = 200;
    // Both threads wait here for each other, so the writer cannot finish its rounds before the
    // reader has begun.
    std::latch start(2);
    std::atomic<int> torn{0};
    {
        KV::Test::KvBoundedThread writer(
            [&]
            {
                start.arrive_and_wait();
                // Even rounds store the filled settings and odd ones the plain settings. Reads
                // before the first store see the defaults, whose hash is that of the plain
                // settings.
                for (int i = 0; i < rounds; ++i)
                    cache->setSettings(i % 2 == 0 ? filled : plain);
            });
        start.arrive_and_wait();
        for (int i = 0; i < rounds; ++i)
        {
            // The two calls are separate, and a store may fall between them. Each result is
            // therefore checked against both known hashes, never against the other result.
            const auto hash = cache->getSettings().getHash();
            const auto stored = cache->getSettingsHash();
            if ((hash != plain_hash && hash != filled_hash) || (stored != plain_hash && stored != filled_hash))
                ++torn;
        }
        // The wait is bounded, so a deadlock in the cache ends as a failed test after 60 seconds.
        ASSERT_TRUE(writer.waitFor(std::chrono::seconds(60)));
    }
    EXPECT_EQ(torn.load(), 0);
}
} // namespace
