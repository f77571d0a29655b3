#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace KV::Config;

namespace
{
// Nothing hands out the guarded value itself: a reference or pointer would be
// read and written past the item's lock.
template <class Item>
constexpr bool handsOutTheValue = requires(Item& item) { item.getRef(); } || requires(Item& item) { item.getValueRef(); }
                                  || requires(Item& item) { item.getPtr(); };

static_assert(!handsOutTheValue<KvConfigItemStdString>);
static_assert(!handsOutTheValue<KvConfigItemDoubleArray>);
static_assert(!handsOutTheValue<KvConfigItemGain>);

// Values and defaults are read on one thread while another sets them; every
// read sees one whole value (and ThreadSanitizer sees no unguarded access).
TEST(KvConfigItemLock, ReadsAndWritesOnTwoThreadsGoThroughTheLock)
{
    constexpr int number = 9001;
    const std::string first(64, 'a');
    const std::string second(64, 'b');
    KvConfigItemStdString item(number, first);

    std::atomic<bool> writing{true};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            item.set(i % 2 == 0 ? second : first, Orlisk::Typewrapper::ChangeOptions::None,
                     Orlisk::Typewrapper::ChangeSource::Assignment);
        writing = false;
    });
    int torn = 0;
    while (writing.load())
    {
        const auto value = item.get();
        torn += (value != first && value != second) ? 1 : 0;
        torn += item.getDefault() != first ? 1 : 0;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
}
} // namespace
