/*
 * Runs the position changer over small hand-written lists and compares two results: the position
 * each preset ends up with, and the list of presets reported as changed. makeList() builds the
 * input from bare position numbers; order() and names() turn the outcome into short texts, so that
 * a whole case fits on one row of the table. The changer works on the shared items in place, which
 * is why the input list is read again after execute().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Components/Presets/detail/KvPresetPositionChanger.h"
#include "Source/Components/Presets/KvPresetTestEnvironment.h"

namespace
{
using KV::Preset::KvPreset;
using KV::Preset::KvPresetItem;
using KV::Preset::KvPresetPositionChanger;
using KV::Preset::PositionChangeDirection;

// The name follows the index in the list, not the position: {9, 0, 5} gives A at 9, B at 0 and C
// at 5.
std::vector<KvPresetItem::Ptr> makeList(const std::vector<int>& positions)
{
    std::vector<KvPresetItem::Ptr> items;
    for (std::size_t i = 0; i < positions.size(); ++i)
    {
        auto item = std::make_shared<KvPresetItem>();
        auto preset = std::make_shared<KvPreset>(std::string(1, static_cast<char>('A' + i)));
        preset->setPositionIndex(positions[i]);
        item->setPresetPtr(preset);
        items.push_back(item);
    }
    return items;
}

// The names in position order, worked out by hand for each row.
std::string order(const std::vector<KvPresetItem::Ptr>& items)
{
    // Sorts a copy, so the caller's list keeps its own order.
    std::vector<KvPresetItem::Ptr> sorted = items;
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b)
              { return a->getPresetPtr()->getPositionIndex() < b->getPresetPtr()->getPositionIndex(); });
    std::string text;
    for (const auto& item : sorted)
        text += item->getPresetPtr()->getName() + std::to_string(item->getPresetPtr()->getPositionIndex()) + " ";
    return text;
}

// Keeps the list order, so the sequence in which changes are reported is checked too: the moved
// preset comes first.
std::string names(const std::vector<KvPresetItem::Ptr>& items)
{
    std::string text;
    for (const auto& item : items)
        text += item->getPresetPtr()->getName();
    return text;
}

class KvPresetPositionChangerTest : public KV::Test::KvPresetTest
{
};

// The others keep their order: the moved preset takes its new place and
// those it passes move one place.
TEST_F(KvPresetPositionChangerTest, MovesThePresetStepsAwayAndKeepsTheOthersInOrder)
{
    // The direction is a plain int, 1 for up and 2 for down, so that rows can also pass 0 and 3,
    // which lie outside both.
    struct Case
    {
        const char* name;
        std::vector<int> positions;
        std::size_t moved;
        int direction;
        int steps;
        const char* order;
        const char* changed;
    };
    // Presets swap the position values already in use. With gaps, C at 9 moves up one: it takes 5
    // and B takes 9. Overshooting differs by direction: five steps up from the third place changes
    // nothing, while nine steps down from the second place ends at the last.
    const Case cases[] = {
        {"down by two", {0, 1, 2, 3}, 0, 2, 2, "B0 C1 A2 D3 ", "ABC"},
        {"up by one", {0, 1, 2, 3}, 2, 1, 1, "A0 C1 B2 D3 ", "CB"},
        {"the last to the top", {0, 1, 2}, 2, 1, 2, "C0 A1 B2 ", "CAB"},
        {"up on the first", {0, 1, 2, 3}, 0, 1, 1, "A0 B1 C2 D3 ", ""},
        {"down on the last", {0, 1, 2, 3}, 3, 2, 1, "A0 B1 C2 D3 ", ""},
        {"single preset up", {1000}, 0, 1, 1, "A1000 ", ""},
        {"single preset down", {1000}, 0, 2, 1, "A1000 ", ""},
        {"zero steps", {0, 1, 2}, 1, 2, 0, "A0 B1 C2 ", ""},
        {"up past the front stays", {0, 1, 2, 3}, 2, 1, 5, "A0 B1 C2 D3 ", ""},
        {"down past the end goes last", {0, 1, 2, 3}, 1, 2, 9, "A0 C1 D2 B3 ", "BCD"},
        {"gaps stay where they are", {0, 5, 9}, 2, 1, 1, "A0 C5 B9 ", "CB"},
        {"list out of order", {9, 0, 5}, 1, 2, 1, "C0 B5 A9 ", "BC"},
        {"unknown direction 0", {0, 1, 2}, 0, 0, 1, "A0 B1 C2 ", ""},
        {"unknown direction 3", {0, 1, 2}, 0, 3, 1, "A0 B1 C2 ", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto items = makeList(c.positions);
        const auto moved = items[c.moved];
        std::vector<KvPresetItem::Ptr> changed;
        // True is expected in each row, also where nothing moves; only an empty changed list tells
        // that case apart.
        EXPECT_TRUE(KvPresetPositionChanger(items, moved, static_cast<PositionChangeDirection>(c.direction), c.steps)
                        .execute(changed));
        EXPECT_EQ(order(items), c.order);
        EXPECT_EQ(names(changed), c.changed);
    }
}
} // namespace
