/*
 * Builds four enumerations from list macros and checks the lookups between value, name and
 * position. A list macro applies its parameter X to each enumerator, so the enumerators and their
 * names come from one place and cannot drift apart. The four lists cover negative numbers, gaps,
 * more than a hundred entries and an enumeration inside a class. Lookups that can fail return an
 * empty optional, while a value without a name gives an empty text.
 */
#include <gtest/gtest.h>

#include "Utilities/KvEnumNames.h"

namespace KV::EnumNamesTest
{
// An entry without a number continues from the one before it, as in a plain enumeration: after
// None at -1, Start becomes 0 and Stop 1.
#define KV_TEST_NEGATIVE_LIST(X) X(Invalid, -2) X(None, -1) X(Start) X(Stop)
KV_ENUM_CLASS(Negative, int, KV_TEST_NEGATIVE_LIST)

// Gaps (3) and a combined value (39) without a name of their own.
#define KV_TEST_SPARSE_LIST(X) X(One, 1) X(Two, 2) X(Four, 4) X(Fifty, 50) X(Big, 64)
KV_ENUM_PLAIN(Sparse, unsigned, KV_TEST_SPARSE_LIST)

#define KV_TEST_TEN(X, p) X(p##0) X(p##1) X(p##2) X(p##3) X(p##4) X(p##5) X(p##6) X(p##7) X(p##8) X(p##9)
#define KV_TEST_LARGE_LIST(X)                                                                    \
    KV_TEST_TEN(X, A) KV_TEST_TEN(X, B) KV_TEST_TEN(X, C) KV_TEST_TEN(X, D) KV_TEST_TEN(X, E)     \
    KV_TEST_TEN(X, F) KV_TEST_TEN(X, G) KV_TEST_TEN(X, H) KV_TEST_TEN(X, I) KV_TEST_TEN(X, J)     \
    KV_TEST_TEN(X, K) KV_TEST_TEN(X, L) X(Last, 500)
KV_ENUM_CLASS(Large, short, KV_TEST_LARGE_LIST)

class Holder
{
public:
// The preprocessor knows no class scope, so this list name must differ from the others in the file
// although it stands inside the class.
#define KV_TEST_MEMBER_LIST(X) X(Unknown, -1) X(Idle) X(Busy)
    KV_MEMBER_ENUM_CLASS(State, int, KV_TEST_MEMBER_LIST)
};

TEST(EnumNames, NegativeValuesKeepTheirNumbersAndNames)
{
    EXPECT_EQ(static_cast<int>(Negative::Invalid), -2);
    EXPECT_EQ(static_cast<int>(Negative::Start), 0);
    EXPECT_EQ(static_cast<int>(Negative::Stop), 1);
    EXPECT_EQ(KV::Enum::name(Negative::Invalid), "Invalid");
    EXPECT_EQ(KV::Enum::fromInteger<Negative>(-1), Negative::None);
    // One below the lowest entry: an integer that is not in the list is refused and not simply
    // cast.
    EXPECT_EQ(KV::Enum::fromInteger<Negative>(-3), std::nullopt);
    EXPECT_EQ(KV::Enum::typeName<Negative>(), "Negative");
}

TEST(EnumNames, SparseValuesOutsideTheListHaveNoName)
{
    struct Case { unsigned value; std::string_view name; };
    // 65 lies just above the largest entry, and 3 and 39 fall between entries, so neither a range
    // check nor a nearest match would pass.
    for (const auto& c : {Case{1, "One"}, Case{3, ""}, Case{39, ""}, Case{50, "Fifty"}, Case{64, "Big"}, Case{65, ""}})
        EXPECT_EQ(KV::Enum::name(static_cast<Sparse>(c.value)), c.name) << c.value;
    EXPECT_EQ(KV::Enum::fromName<Sparse>("Four"), Four);
    EXPECT_EQ(KV::Enum::fromName<Sparse>("four"), std::nullopt);
    // Unlisted values have the empty name, but the empty name must not lead back to any value.
    EXPECT_EQ(KV::Enum::fromName<Sparse>(""), std::nullopt);
    EXPECT_FALSE(KV::Enum::contains(static_cast<Sparse>(39)));
}

TEST(EnumNames, MoreThanAHundredEnumeratorsAreListedInOrder)
{
    constexpr auto values = KV::Enum::values<Large>();
    // Twelve letters with ten entries each, plus Last, make 121. The check runs at compile time,
    // so the list of values must be usable in constant expressions.
    static_assert(values.size() == 121);
    EXPECT_EQ(values.front(), Large::A0);
    EXPECT_EQ(values[119], Large::L9);
    EXPECT_EQ(static_cast<int>(Large::L9), 119);
    EXPECT_EQ(KV::Enum::name(Large::Last), "Last");
    EXPECT_EQ(KV::Enum::name(Large::H7), "H7");
    EXPECT_EQ(KV::Enum::fromName<Large>("K3"), Large::K3);
    // The index is the place in the list and not the number: Last has the value 500 but stands at
    // place 120, right after L9 at 11 * 10 + 9 = 119.
    EXPECT_EQ(KV::Enum::index(Large::Last), 120u);
    for (const auto value : values)
        EXPECT_EQ(KV::Enum::fromName<Large>(KV::Enum::name(value)), value);
}

TEST(EnumNames, EnumerationsInsideAClass)
{
    static_assert(KV::Enum::count<Holder::State>() == 3);
    EXPECT_EQ(KV::Enum::name(Holder::State::Busy), "Busy");
    // The type name comes without the class around it, so enumerations of the same name in two
    // classes cannot be told apart by it.
    EXPECT_EQ(KV::Enum::typeName<Holder::State>(), "State");
    EXPECT_EQ(KV::Enum::toInteger(Holder::State::Unknown), -1);
}
} // namespace KV::EnumNamesTest
