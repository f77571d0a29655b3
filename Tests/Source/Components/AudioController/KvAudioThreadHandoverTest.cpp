/*
 * Checks when a handover frees the object it replaces, by publishing counted objects inside and
 * outside a callback scope on the epoch the handover was built with.
 */
#include "Components/AudioController/KvAudioThreadHandover.h"

#include <gtest/gtest.h>

#include <memory>

using KV::Audio::KvAudioCallbackEpoch;
using KV::Audio::KvAudioThreadHandover;

namespace
{
struct Tracked
{
    explicit Tracked(int& alive) : m_alive(alive) { ++m_alive; }
    ~Tracked() { --m_alive; }
    int& m_alive;
};

// An object replaced while a callback runs lives until that callback has
// left; one replaced between callbacks goes at once.
TEST(KvAudioThreadHandover, ReplacedObjectLivesUntilTheCallbackHasLeft)
{
    int alive = 0;
    KvAudioCallbackEpoch epoch;
    KvAudioThreadHandover<Tracked> handover(epoch);
    handover.publish(std::make_unique<Tracked>(alive));
    Tracked* first = handover.get();
    {
        KvAudioCallbackEpoch::Scope callback(epoch);
        EXPECT_EQ(handover.get(), first);
        handover.publish(std::make_unique<Tracked>(alive));
        EXPECT_NE(handover.get(), first);
        // Collecting inside the scope must free nothing: both objects stay counted, although get()
        // already hands out the second.
        handover.collect();
        EXPECT_EQ(alive, 2) << "the running callback may still use the first object";
        EXPECT_FALSE(epoch.waitUntilLeft(std::chrono::milliseconds(1)));
    }
    EXPECT_TRUE(epoch.waitUntilLeft(std::chrono::milliseconds(1)));
    handover.collect();
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(handover.getRetiredCount(), 0u);

    // With no scope open, publishing null frees the second object within the call, so alive falls
    // from 1 to 0 without another collect().
    handover.publish(nullptr);
    EXPECT_EQ(handover.get(), nullptr);
    EXPECT_EQ(alive, 0);
}
} // namespace
