/*
 * Checks the numbered configuration items through the registry: types, defaults, bounds,
 * notifications and lifetime. Each fixture test starts with a registered dispatcher and a freshly
 * built manager, then looks items up by number, either as a base pointer or through a template
 * argument that gives the concrete type. A change that asks for notification travels through the
 * dispatcher to the registered CountingClient objects, which note the numbers in order of arrival.
 * Tests that take the dispatcher away put it back before they end.
 */
#include "Source/Infrastructure/ConfigManagement/KvConfigTestFixture.h"

#include "Infrastructure/ConfigManagement/KvComponent_ConfigManager.h"
#include "Infrastructure/ConfigManagement/KvIConfigChangeNotificationClient.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace KV::Config;

namespace
{
// The value and default of an item as text, with its type's name; detects a
// wrong value type as well as a wrong default.
std::string describe(int number)
{
    KvConfigItemBase* base = findConfigItem(number);
    // A missing number becomes text instead of a null access, so one absent item fails its own
    // comparison and the loop over the table goes on.
    if (base == nullptr)
        return "<missing>";
    std::ostringstream text;
    // The item parameter is generic because each branch below passes a different concrete type.
    // The result reads type:value/default, so item 5 gives "int:60/60".
    auto both = [&](const char* type, auto* item, auto toText) {
        text << type << ":" << toText(item->get()) << "/" << toText(item->getDefault());
    };
    // Without boolalpha a bool prints as 1 or 0, and the double 4.0 prints as 4, which gives
    // "bool:1/1" and "double:4/4".
    auto plain = [](const auto& v) {
        std::ostringstream s;
        s << v;
        return s.str();
    };
    // The first cast that succeeds names the type, so the order would matter if one item class
    // derived from another. Gain and milliseconds go through std::to_string, which prints six
    // decimals, hence 0.000000 and 1.000000 in the table.
    if (auto* i = dynamic_cast<KvConfigItemULongLong*>(base))
        both("ull", i, plain);
    else if (auto* i = dynamic_cast<KvConfigItemStdString*>(base))
        both("string", i, plain);
    else if (auto* i = dynamic_cast<KvConfigItemInt*>(base))
        both("int", i, plain);
    else if (auto* i = dynamic_cast<KvConfigItemBool*>(base))
        both("bool", i, plain);
    else if (auto* i = dynamic_cast<KvConfigItemGain*>(base))
        both("gain", i, [](auto v) { return std::to_string(v.value()); });
    else if (auto* i = dynamic_cast<KvConfigItemDouble*>(base))
        both("double", i, plain);
    else if (auto* i = dynamic_cast<KvConfigItemDoubleArray*>(base))
        both("array", i, [](const juce::Array<double>& a) {
            // Each entry is followed by a comma, so the expected text ends with one. The default
            // precision of six digits is just enough for 192000; 1000000 would print as 1e+06.
            std::ostringstream s;
            for (double d : a)
                s << d << ",";
            return s.str();
        });
    else if (auto* i = dynamic_cast<KvConfigItemMilliseconds*>(base))
        both("ms", i, [](auto v) { return std::to_string(v.value()); });
    else if (auto* i = dynamic_cast<KvConfigItemProjectFileVersion*>(base))
        both("version", i, [](auto v) { return std::to_string(static_cast<int>(v)); });
    else if (auto* i = dynamic_cast<KvConfigItemUInt*>(base))
        both("uint", i, plain);
    else if (auto* i = dynamic_cast<KvConfigItemJuceString*>(base))
        both("juce", i, [](const juce::String& v) { return v.toStdString(); });
    else
        text << "<unknown type>";
    return text.str();
}

// Records reported numbers in order of arrival. The base constructor registers the object, so
// declaring one is enough to start recording, and a dispatcher has to be present at that moment.
class CountingClient : public KvIConfigChangeNotificationClient
{
public:
    void configItemChanged(int number, KvConfigItemBase* item) override
    {
        numbers.push_back(number);
        // The reported item must be the very object the registry holds under that number; a report
        // naming a copy would fail here.
        EXPECT_EQ(item, findConfigItem(number));
    }
    std::vector<int> numbers;
};
} // namespace

class KvConfigItemsTest : public KV::Test::KvConfigTestFixture
{
};

TEST_F(KvConfigItemsTest, EveryItemHasItsTypeAndDefault)
{
    // The equal halves show that a new manager starts each item at its default. Item 22 has a
    // value that ends in a slash, so the separator after it makes a double slash.
    const std::vector<std::pair<int, std::string>> expected{
        {1, "ull:10/10"},
        {2, "string:.groove/.groove"},
        {3, "string:.preset/.preset"},
        {4, "bool:1/1"},
        {5, "int:60/60"},
        {6, "int:1000/1000"},
        {7, "int:4/4"},
        {8, "gain:0.000000/0.000000"},
        {9, "bool:0/0"},
        {10, "bool:1/1"},
        {11, "array:44100,48000,96000,88200,192000,/44100,48000,96000,88200,192000,"},
        {12, "double:4/4"},
        {13, "version:200/200"},
        {14, "uint:1/1"},
        {15, "uint:3/3"},
        {16, "ms:1.000000/1.000000"},
        {17, "int:500/500"},
        {18, "int:500/500"},
        {19, "int:500/500"},
        {20, "int:2000/2000"},
        {21, "juce:https://crash.kelvane.app/kv_crashlogs/kv_crash_upload.php/"
             "https://crash.kelvane.app/kv_crashlogs/kv_crash_upload.php"},
        {22, "juce:https://www.kelvane.app/update//https://www.kelvane.app/update/"},
        {23, "bool:0/0"},
        {24, "bool:0/0"},
        {25, "juce:https://update.kelvane.app/update/get_version.php/"
             "https://update.kelvane.app/update/get_version.php"},
    };
    for (const auto& [number, text] : expected)
        EXPECT_EQ(describe(number), text) << "item " << number;
    // Numbering starts at 1; zero is an ordinary miss that yields null.
    EXPECT_EQ(findConfigItem(0), nullptr);
}

TEST_F(KvConfigItemsTest, GainRangeAcceptsItsBoundsOnly)
{
    auto* gain = findConfigItem<8>();
    ASSERT_NE(gain, nullptr);
    CountingClient client;
    using dB = units::KV::level::pseudo_dB_t;

    // Both bounds are inclusive, and values outside are refused rather than clamped. The closing
    // 3.5 shows that the item still accepts values after two refusals.
    const std::vector<std::pair<double, bool>> cases{{-24.0, true}, {24.0, true}, {-24.5, false}, {24.01, false}, {3.5, true}};
    for (const auto& [value, accepted] : cases)
    {
        // A refused value must leave the previous one in place: after -24.5 is rejected the gain
        // still reads 24.0, set one step earlier.
        const double before = gain->get().value();
        *gain = dB(value);
        EXPECT_EQ(gain->get().value(), accepted ? value : before) << value;
    }
    // Only the three accepted values were reported.
    EXPECT_EQ(client.numbers, (std::vector<int>{8, 8, 8}));
    EXPECT_EQ(gain->getDefault().value(), 0.0);
    EXPECT_EQ(gain->getMinimum().value(), -24.0);
    EXPECT_EQ(gain->getMaximum().value(), 24.0);
}

TEST_F(KvConfigItemsTest, BuildingTheManagerReportsNoChange)
{
    // The fixture's manager has to go first, so that the client already listens while the new one
    // builds its items.
    m_manager.reset();
    CountingClient client;
    m_manager = std::make_unique<KvConfigManager>();
    EXPECT_TRUE(client.numbers.empty());
    // Finding an item proves that the registry was filled again, so the empty list above is not
    // the result of nothing having been built.
    ASSERT_NE(findConfigItem<11>(), nullptr);
}

TEST_F(KvConfigItemsTest, SettingAnItemReachesEveryClientOnce)
{
    CountingClient first;
    CountingClient second;
    auto* shutting_down = findConfigItem<9>();
    ASSERT_NE(shutting_down, nullptr);
    // Item 9 starts as false, so setting true is a real change, and the returned true means that
    // the value was taken.
    EXPECT_TRUE(shutting_down->set(true, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                                   Orlisk::Typewrapper::ChangeSource::Setter));
    EXPECT_TRUE(shutting_down->get());
    EXPECT_EQ(first.numbers, std::vector<int>{9});
    EXPECT_EQ(second.numbers, std::vector<int>{9});
}

TEST_F(KvConfigItemsTest, ReadOnlyVersionItemKeepsItsValue)
{
    auto* version = findConfigItem<13>();
    ASSERT_NE(version, nullptr);
    using Version = KV::ProjectHandling::KvProjectFileVersionHandler::Version;
    *version = Version::V1_0_1;
    // The assignment above can't tell the caller that it was refused; set reports it by returning
    // false. Either way the value stays V200.
    EXPECT_FALSE(version->set(Version::V1_1_0, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                              Orlisk::Typewrapper::ChangeSource::Setter));
    EXPECT_EQ(version->get(), Version::V200);
}

TEST_F(KvConfigItemsTest, RegistrationIsClosedOnceTheManagerExists)
{
    EXPECT_FALSE(getConfigItems().isRegistrationOpen());
    // 26 is the first number after the built-in 1 to 25, so the refusal below comes from the
    // closed registration and not from a duplicate number.
    KvConfigItemInt late{26, 1};
    EXPECT_EQ(findConfigItem(26), nullptr);
    EXPECT_FALSE(registerConfigItem(getConfigItems(), 26, &late));
    EXPECT_EQ(findConfigItem(26), nullptr);

    // A copy is not found by number either, and the original stays registered.
    KvConfigItemInt copy(*findConfigItem<7>());
    // Addresses are compared because both items hold 4 and their values could not tell them apart.
    EXPECT_NE(findConfigItem(7), &copy);
    EXPECT_EQ(copy.get(), 4);
}

TEST_F(KvConfigItemsTest, ItemsLeaveTheRegistryWithTheManager)
{
    // A late reader (at exit) finds nothing instead of a destroyed item.
    m_manager.reset();
    for (int number = 1; number <= 25; ++number)
        EXPECT_EQ(findConfigItem(number), nullptr) << number;
    // Registration must be open again, or the manager built next could not enter its items.
    EXPECT_TRUE(getConfigItems().isRegistrationOpen());

    m_manager = std::make_unique<KvConfigManager>();
    EXPECT_EQ(findConfigItem<7>()->get(), 4);
}

TEST_F(KvConfigItemsTest, ClientOutlivingTheDispatcherEndsQuietly)
{
    // Held by pointer so that its destruction can be placed between removing the dispatcher and
    // putting it back.
    auto client = std::make_unique<CountingClient>();
    // Only the registration goes; the dispatcher object itself lives on in the fixture and is
    // registered again below.
    InterfaceManager().removeInterface<KvIConfigItemChangeNotificationDispatcher>();
    EXPECT_NO_THROW(client.reset());
    InterfaceManager().setInterface<KvIConfigItemChangeNotificationDispatcher>(m_dispatcher.get());
}

TEST_F(KvConfigItemsTest, ClientWithoutDispatcherCannotBeMade)
{
    InterfaceManager().removeInterface<KvIConfigItemChangeNotificationDispatcher>();
    EXPECT_THROW(CountingClient{}, Orlisk::Lib::Exception::OrliskException);
    InterfaceManager().setInterface<KvIConfigItemChangeNotificationDispatcher>(m_dispatcher.get());
}

TEST_F(KvConfigItemsTest, DispatcherUnregistersFirstEqualEntry)
{
    CountingClient client;
    m_dispatcher->registerClient(&client); // now twice
    findConfigItem<23>()->set(true, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                              Orlisk::Typewrapper::ChangeSource::Setter);
    // Two entries for the same client mean two reports for a single change.
    EXPECT_EQ(client.numbers, (std::vector<int>{23, 23}));
    // One call removes one entry, so the client stays registered once, as the single report for
    // item 24 shows.
    m_dispatcher->unregisterClient(&client);
    client.numbers.clear();
    findConfigItem<23>()->set(false, Orlisk::Typewrapper::ChangeOptions::None, Orlisk::Typewrapper::ChangeSource::Setter);
    EXPECT_TRUE(client.numbers.empty()); // no report without SendNotification
    findConfigItem<24>()->set(true, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                              Orlisk::Typewrapper::ChangeSource::Setter);
    EXPECT_EQ(client.numbers, std::vector<int>{24});
}

TEST(KvComponentConfigManager, CreatesAndRemovesBothServices)
{
    // Runs without the fixture because the component makes the dispatcher and the manager itself.
    KV::Lifecycle::KvComponent_ConfigManager component;
    EXPECT_EQ(component.getComponentId(), KV::Lifecycle::KvComponentId::ConfigManager);
    component.create();
    // This separately made object sees the services the component registered, so registrations are
    // shared between InterfaceManager instances.
    InterfaceManager manager;
    EXPECT_TRUE(manager.hasInterface<KvIConfigItemChangeNotificationDispatcher>());
    EXPECT_TRUE(manager.hasInterface<KvIConfigManager>());
    EXPECT_EQ(findConfigItem<2>()->get(), ".groove");
    // A second create without a destroy in between throws, and the destroy below still removes
    // both services afterwards.
    EXPECT_THROW(component.create(), Orlisk::Lib::Exception::OrliskException);

    component.destroy();
    EXPECT_FALSE(manager.hasInterface<KvIConfigManager>());
    EXPECT_FALSE(manager.hasInterface<KvIConfigItemChangeNotificationDispatcher>());
    EXPECT_EQ(findConfigItem(2), nullptr);
}
