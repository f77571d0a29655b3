/*
 * Checks the container that owns one effect record per user kind, and the processors, copies,
 * hashes and JSON made from those records. A record is reached by its kind, switched through
 * EffectEnabled, and turned into a signal processor when the container builds its chain. Records
 * are held by shared pointer, so tests can change them through a const container, and a plain copy
 * sees the same change while a clone does not. The JSON helpers wrap one or two containers in a
 * single archive, which matters because cereal writes some type information only once per archive.
 */
#include "Source/Components/ProjectData/Typewrapper/KvProjectDataTestEnvironment.h"
#include "Source/Components/ProjectData/Typewrapper/KvRecordingClient.h"

#include "Components/ProjectData/Effects/KvAudioEffectDCBlocker.h"
#include "Components/ProjectData/Effects/KvAudioEffectRIAAPost.h"
#include "Components/ProjectData/Effects/KvAudioEffectRIAAPre.h"
#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"
#include "SignalProcessing/Processors/KvAudioProcessorElliptic.h"
#include "SignalProcessing/Processors/KvAudioProcessorGain.h"
#include "SignalProcessing/Processors/KvAudioProcessorIIRFilter.h"
#include "SignalProcessing/Processors/KvAudioProcessorRIAAFilter.h"
#include "Support/KvFailedChecks.h"

#include <cereal/archives/json.hpp>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>

namespace
{
using namespace KV::Data;
using KV::SignalProcessing::KvAudioProcessorIIRFilter;
using AssertionMode = KV::Util::KvAssertionControl::AssertionMode;
using units::frequency::hertz_t;
using units::KV::level::pseudo_dB_t;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

class KvAudioEffectsContainerTest : public KV::Test::KvProjectDataTestEnvironment
{
protected:
    // Switches one user kind on and the others off without sending notifications. A kind that is
    // not in m_user_kinds, such as Unknown, matches none of them and so switches all of them off.
    // The container can be const because the records behind its pointers are not.
    static void enableOnly(const KvAudioEffectsContainer& container, KvEffectId enabled)
    {
        for (const auto kind : KvAudioEffectsContainer::m_user_kinds)
            container.getEffectBase(kind)->EffectEnabled.set(kind == enabled, ChangeOptions::None, ChangeSource::Setter);
    }

    // Writes both containers into one archive, so that type names and class versions already
    // written for the first are not repeated for the second.
    static std::string toJson(const KvAudioEffectsContainer& first, const KvAudioEffectsContainer& second)
    {
        std::ostringstream stream;
        {
            // The inner block ends the life of the archive before the stream is read. The cereal
            // JSON archive writes its closing brace in its destructor, so taking the string
            // earlier would give incomplete JSON.
            cereal::JSONOutputArchive archive(stream);
            archive(cereal::make_nvp("first", first), cereal::make_nvp("second", second));
        }
        return stream.str();
    }

    static std::string toJson(const KvAudioEffectsContainer& only)
    {
        std::ostringstream stream;
        {
            cereal::JSONOutputArchive archive(stream);
            archive(cereal::make_nvp("first", only));
        }
        return stream.str();
    }

    // Reads what the one-container toJson wrote. The member name has to match the one used there.
    static void fromJson(const std::string& json, KvAudioEffectsContainer& only)
    {
        std::istringstream stream(json);
        cereal::JSONInputArchive archive(stream);
        archive(cereal::make_nvp("first", only));
    }

    // Both containers have to come from the same archive in the order they were written: the
    // records in the second refer to type names that only the first spells out.
    static void fromJson(const std::string& json, KvAudioEffectsContainer& first, KvAudioEffectsContainer& second)
    {
        std::istringstream stream(json);
        cereal::JSONInputArchive archive(stream);
        archive(cereal::make_nvp("first", first), cereal::make_nvp("second", second));
    }
};

TEST_F(KvAudioEffectsContainerTest, NewContainerHoldsTheSixDefaultRecords)
{
    // Created before the container, so that it would catch anything sent while the records are
    // built.
    KV::Test::KvRecordingClient client;
    const KvAudioEffectsContainer container;
    EXPECT_EQ(client.count(), 0U) << "building records announces nothing";

    // The first template argument picks the entry, the second names the class the record must
    // have. The end of this test shows that a wrong pairing fails a check.
    const auto gain = container.getEffect<KvEffectId::Gain, KvAudioEffectGain>();
    ASSERT_TRUE(gain);
    EXPECT_TRUE(gain->EffectEnabled.get());
    EXPECT_DOUBLE_EQ(gain->AudioGain.get().to<double>(), 0.0);
    EXPECT_DOUBLE_EQ(gain->AudioGain.getMinimum().to<double>(), -24.0);

    // Defaults from the effect table: frequency, then slope or Q and gain.
    const auto high_pass = container.getEffect<KvEffectId::HighPass, KvAudioEffectHighPass>();
    const auto low_pass = container.getEffect<KvEffectId::LowPass, KvAudioEffectLowPass>();
    const auto low_shelf = container.getEffect<KvEffectId::LowShelf, KvAudioEffectLowShelf>();
    const auto high_shelf = container.getEffect<KvEffectId::HighShelf, KvAudioEffectHighShelf>();
    const auto elliptic = container.getEffect<KvEffectId::Elliptic, KvAudioEffectElliptic>();
    // Stops the test here if a record is missing, because the lines below dereference all five
    // pointers.
    ASSERT_TRUE(high_pass && low_pass && low_shelf && high_shelf && elliptic);
    EXPECT_DOUBLE_EQ(high_pass->Frequency.get().to<double>(), 100.0);
    EXPECT_DOUBLE_EQ(high_pass->FilterSlope.get().to<double>(), 12.0);
    EXPECT_DOUBLE_EQ(low_pass->Frequency.get().to<double>(), 16000.0);
    EXPECT_DOUBLE_EQ(low_shelf->Frequency.get().to<double>(), 200.0);
    EXPECT_DOUBLE_EQ(low_shelf->FilterQ.get().to<double>(), 0.5);
    EXPECT_DOUBLE_EQ(low_shelf->AudioGain.get().to<double>(), -6.0);
    EXPECT_DOUBLE_EQ(high_shelf->Frequency.get().to<double>(), 16000.0);
    EXPECT_DOUBLE_EQ(elliptic->Frequency.get().to<double>(), 200.0);
    EXPECT_FALSE(elliptic->EffectShowCurve.get());
    for (const auto kind : KvAudioEffectsContainer::m_user_kinds)
    {
        // Gain is the one effect that starts switched on, as checked above, so it is left out of
        // this loop.
        if (kind != KvEffectId::Gain)
        {
            EXPECT_FALSE(container.getEffectBase(kind)->EffectEnabled.get()) << KV::Enum::name(kind);
        }
    }

    // These items take only values they allow: 1001 Hz and a slope of 18 are refused, which set
    // reports by returning false.
    EXPECT_FALSE(high_pass->Frequency.set(hertz_t(1001), ChangeOptions::None, ChangeSource::Setter));
    EXPECT_FALSE(high_pass->FilterSlope.set(pseudo_dB_t(18), ChangeOptions::None, ChangeSource::Setter));
    // An absent kind is an ordinary answer for getEffectBase, which returns null, but a failed
    // check for the typed getEffect. Callers that are not sure a kind is present have to use the
    // former.
    EXPECT_EQ(container.getEffectBase(KvEffectId::DCBlocker), nullptr);
    EXPECT_TRUE(KV::Test::expectFailedCheck(AssertionMode::ThrowException, [&] {
        container.getEffect<KvEffectId::DCBlocker, KvAudioEffectDCBlocker>();
    }));
    // The gain entry exists, but its record is not a low pass, so the typed access fails its check
    // instead of handing back a null pointer.
    EXPECT_TRUE(KV::Test::expectFailedCheck(AssertionMode::ThrowException, [&] {
        container.getEffect<KvEffectId::Gain, KvAudioEffectLowPass>();
    })) << "a record of another class";
}

TEST_F(KvAudioEffectsContainerTest, GroupTreeAfterBuildingAContainer)
{
    // Built before the texts are fetched, since the expected tree is the one that exists once the
    // records have been made.
    const KvAudioEffectsContainer container;
    const auto texts = KvProjectDataItemGroupHandler::getInstance().getGroupHierarchyTexts();
    ASSERT_EQ(texts.size(), 1U);
    // The comparison is exact, so order and indentation count. The base group comes first, then
    // the six effects, and each effect lists the two base items ahead of its own. Adding, renaming
    // or reordering an item changes this text.
    EXPECT_EQ(texts[0], "\nAudioEffectsContainer\n"
                        "    + AudioEffectsBase\n      - EffectEnabled\n      - EffectId\n"
                        "    + AudioEffectGain\n      - EffectEnabled\n      - EffectId\n      - AudioGain\n"
                        "    + AudioEffectHighPass\n      - EffectEnabled\n      - EffectId\n      - Frequency\n"
                        "      - FilterSlope\n"
                        "    + AudioEffectLowPass\n      - EffectEnabled\n      - EffectId\n      - Frequency\n"
                        "      - FilterSlope\n"
                        "    + AudioEffectLowShelf\n      - EffectEnabled\n      - EffectId\n      - Frequency\n"
                        "      - FilterQ\n      - AudioGain\n"
                        "    + AudioEffectHighShelf\n      - EffectEnabled\n      - EffectId\n      - Frequency\n"
                        "      - FilterQ\n      - AudioGain\n"
                        "    + AudioEffectElliptic\n      - EffectEnabled\n      - EffectId\n      - Frequency\n"
                        "      - EffectShowCurve\n\n");
}

TEST_F(KvAudioEffectsContainerTest, ProcessorChainHoldsOneProcessorPerEnabledRecord)
{
    const KvAudioEffectsContainer container;
    // With gain alone the chain has one processor, yet the container reports no effect apart from
    // gain.
    enableOnly(container, KvEffectId::Gain);
    EXPECT_FALSE(container.isAnyEffectEnabledExceptGain());
    EXPECT_EQ(container.createAudioProcessors().size(), 1U);

    enableOnly(container, KvEffectId::LowShelf);
    EXPECT_TRUE(container.isAnyEffectEnabledExceptGain());
    // No user kind matches Unknown, so this leaves every record off and the chain empty, ready for
    // the ordering check below.
    enableOnly(container, KvEffectId::Unknown);
    EXPECT_TRUE(container.createAudioProcessors().empty());

    // Kinds in order, whatever the map's history.
    container.getEffectBase(KvEffectId::Elliptic)->EffectEnabled.getValueRef() = true;
    container.getEffectBase(KvEffectId::HighPass)->EffectEnabled.getValueRef() = true;
    container.getEffectBase(KvEffectId::Gain)->EffectEnabled.getValueRef() = true;
    // The records were switched on as elliptic, high pass, gain, but the processors come out as
    // gain, high pass, elliptic.
    const auto chain = container.createAudioProcessors();
    ASSERT_EQ(chain.size(), 3U);
    EXPECT_TRUE(dynamic_cast<KV::SignalProcessing::KvAudioProcessorGain*>(chain[0].get()));
    EXPECT_TRUE(dynamic_cast<KvAudioProcessorIIRFilter*>(chain[1].get()));
    EXPECT_TRUE(dynamic_cast<KV::SignalProcessing::KvAudioProcessorElliptic*>(chain[2].get()));
}

TEST_F(KvAudioEffectsContainerTest, RecordsMakeTheirProcessors)
{
    KvAudioEffectHighPass high_pass;
    // The filter order is the slope divided by 12: 36 gives order 3, and the 12 set further down
    // gives order 1.
    high_pass.FilterSlope.getValueRef() = pseudo_dB_t(36.0);
    high_pass.Frequency.getValueRef() = hertz_t(150.0);
    auto made = high_pass.createAudioProcessor();
    // The pointer form of dynamic_cast yields null for another class, which the assertion catches
    // before the pointer is used.
    auto* iir = dynamic_cast<KvAudioProcessorIIRFilter*>(made.get());
    ASSERT_TRUE(iir);
    EXPECT_EQ(iir->getType(), KvAudioProcessorIIRFilter::FilterType::HighPass);
    EXPECT_EQ(iir->getOrder(), 3);
    EXPECT_FLOAT_EQ(iir->getFrequency(), 150.0f);
    high_pass.FilterSlope.getValueRef() = pseudo_dB_t(12.0);
    // The reference form throws std::bad_cast for another class, which fails the test. The
    // temporary processor lives until the end of the full expression, so reading its order here is
    // valid.
    EXPECT_EQ(dynamic_cast<KvAudioProcessorIIRFilter&>(*high_pass.createAudioProcessor()).getOrder(), 1);

    // 10^(-6/20) = 0.50118723...; 10^(-24/20) = 0.06309573...
    const KvAudioEffectLowShelf low_shelf;
    // Uses the default gain of -6 dB and Q of 0.5. The processor holds the gain as a linear
    // factor, so the expected value is the first one worked out above, while Q passes through
    // unchanged.
    auto shelf = low_shelf.createAudioProcessor();
    auto& shelf_filter = dynamic_cast<KvAudioProcessorIIRFilter&>(*shelf);
    EXPECT_EQ(shelf_filter.getType(), KvAudioProcessorIIRFilter::FilterType::LowShelf);
    EXPECT_NEAR(shelf_filter.getGain(), 0.50118723, 1e-6);
    EXPECT_FLOAT_EQ(shelf_filter.getQ(), 0.5f);

    KvAudioEffectGain gain;
    // The lowest gain the item allows, giving the second factor worked out above.
    gain.AudioGain.getValueRef() = pseudo_dB_t(-24.0);
    auto gain_processor = gain.createAudioProcessor();
    EXPECT_NEAR(dynamic_cast<KV::SignalProcessing::KvAudioProcessorGain&>(*gain_processor).getGain(), 0.06309573, 1e-6);

    const KvAudioEffectDCBlocker dc_blocker;
    // Several records share the IIR processor class, so the class alone does not prove the right
    // filter was made; the type has to be compared too.
    EXPECT_EQ(dynamic_cast<KvAudioProcessorIIRFilter&>(*dc_blocker.createAudioProcessor()).getType(),
              KvAudioProcessorIIRFilter::FilterType::DCBlocker2);
    const KvAudioEffectRIAAPost riaa_post;
    EXPECT_EQ(dynamic_cast<KV::SignalProcessing::KvAudioProcessorRIAAFilter&>(*riaa_post.createAudioProcessor()).getType(),
              KV::SignalProcessing::KvAudioProcessorRIAAFilter::FilterType::RIAAPost);
}

// The filter test's records: shared with their owner, in the chain when on,
// never in place of a user kind's record and never cloned.
TEST_F(KvAudioEffectsContainerTest, TestOnlyRecordsAreSharedAndNeverReplaceUserKinds)
{
    KvAudioEffectsContainer container;
    // All user kinds are off, so whatever appears in the chain must come from the record added
    // next.
    enableOnly(container, KvEffectId::Unknown);
    const auto riaa_post = std::make_shared<KvAudioEffectRIAAPost>();
    container.setTestEffect(KvEffectId::RIAAPost, riaa_post);
    // Compares pointers: the container keeps the very object it was given, not a copy.
    EXPECT_EQ(container.getEffectBase(KvEffectId::RIAAPost), riaa_post);
    // A new test record starts switched off, so adding it does not yet change the chain.
    EXPECT_TRUE(container.createAudioProcessors().empty());
    // Switched through the caller's own pointer. The container sees it because both hold the same
    // record.
    riaa_post->EffectEnabled.getValueRef() = true;
    const auto chain = container.createAudioProcessors();
    ASSERT_EQ(chain.size(), 1U);
    EXPECT_TRUE(dynamic_cast<KV::SignalProcessing::KvAudioProcessorRIAAFilter*>(chain[0].get()));
    // A clone carries the user kinds only, so the entry for the test record is absent from it.
    EXPECT_EQ(container.clone()->getEffectBase(KvEffectId::RIAAPost), nullptr);

    // Kept from before the refused call, to show afterwards that the entry still points to the
    // same record.
    const auto high_pass = container.getEffectBase(KvEffectId::HighPass);
    EXPECT_TRUE(KV::Test::expectFailedCheck(AssertionMode::ThrowException, [&] {
        container.setTestEffect(KvEffectId::HighPass, std::make_shared<KvAudioEffectDCBlocker>());
    }));
    EXPECT_EQ(container.getEffectBase(KvEffectId::HighPass), high_pass);
    EXPECT_TRUE(KV::Test::expectFailedCheck(AssertionMode::ThrowException,
                                            [&] { container.setTestEffect(KvEffectId::DCBlocker, nullptr); }));
    // The refused null record leaves no entry behind for its kind.
    EXPECT_EQ(container.getEffectBase(KvEffectId::DCBlocker), nullptr);
}

TEST_F(KvAudioEffectsContainerTest, CopiesShareRecordsAndClonesDoNot)
{
    const KvAudioEffectsContainer source;
    KvAudioEffectsContainer assigned;
    // Assignment copies the pointers, so the change made next through the source is visible
    // through the assigned container as well.
    assigned = source;
    source.getEffect<KvEffectId::HighPass, KvAudioEffectHighPass>()->Frequency.getValueRef() = hertz_t(250.0);
    const auto assigned_high_pass = assigned.getEffect<KvEffectId::HighPass, KvAudioEffectHighPass>();
    EXPECT_DOUBLE_EQ(assigned_high_pass->Frequency.get().to<double>(), 250.0);

    const auto clone = source.clone();
    for (const auto kind : KvAudioEffectsContainer::m_user_kinds)
    {
        SCOPED_TRACE(KV::Enum::name(kind));
        ASSERT_TRUE(clone->getEffectBase(kind));
        // Different objects with equal contents: the clone has its own record for each kind, but
        // the ids are carried over.
        EXPECT_NE(clone->getEffectBase(kind), source.getEffectBase(kind));
        EXPECT_EQ(clone->getEffectBase(kind)->EffectId.get(), source.getEffectBase(kind)->EffectId.get());
    }
    // Taken before the clone is changed, so equal hashes confirm that the filter values were
    // copied, including the 250 Hz set above.
    EXPECT_EQ(clone->getHash(), source.getHash());
    // The clone goes to 300 Hz while the source stays at 250 Hz, and from here on their hashes
    // differ.
    clone->getEffect<KvEffectId::HighPass, KvAudioEffectHighPass>()->Frequency.getValueRef() = hertz_t(300.0);
    const auto source_high_pass = source.getEffect<KvEffectId::HighPass, KvAudioEffectHighPass>();
    EXPECT_DOUBLE_EQ(source_high_pass->Frequency.get().to<double>(), 250.0);
    EXPECT_NE(clone->getHash(), source.getHash());
}

TEST_F(KvAudioEffectsContainerTest, HashFollowsFilterValuesOnly)
{
    // An independent fold of the default records' values, per the container's
    // hash table: high pass, low pass, low shelf, high shelf, elliptic; the
    // gain record counts 0.
    const auto fold = [](std::uint64_t seed, std::uint64_t h) {
        // Mixes one value into the running seed, so the order of values matters. A value of 0
        // still counts: starting from seed 0 it gives 0 ^ (0 + 0x9e3779b9 + 0 + 0) = 0x9e3779b9.
        // Unsigned arithmetic wraps on overflow, which is intended here.
        return seed ^ (h + 0x9e3779b9ULL + (seed << 6) + (seed >> 2));
    };
    const auto record = [&](std::initializer_list<std::uint64_t> values) {
        std::uint64_t seed = 0;
        for (const auto v : values)
            seed = fold(seed, v);
        return seed;
    };
    // Takes the exact bit pattern of the double. Zero is handled apart because 0.0 and -0.0
    // compare equal but have different bits, and both must count as 0.
    const auto bits = [](double v) { return v == 0.0 ? std::uint64_t{0} : std::bit_cast<std::uint64_t>(v); };
    // Values are folded within a record, but the records are added together, so the order in which
    // the container visits them does not affect the result.
    const std::uint64_t expected = record({bits(100.0), bits(12.0), 0}) + record({bits(16000.0), bits(12.0), 0})
                                   + record({bits(200.0), bits(0.5), bits(-6.0), 0})
                                   + record({bits(16000.0), bits(0.5), bits(-6.0), 0})
                                   + record({bits(200.0), 0, 0});

    KvAudioEffectsContainer a;
    const KvAudioEffectsContainer b;
    // The fold is done in 64 bits and narrowed at the end to the type the container returns.
    EXPECT_EQ(a.getHash(), static_cast<std::size_t>(expected));
    b.getEffect<KvEffectId::Gain, KvAudioEffectGain>()->AudioGain.getValueRef() = pseudo_dB_t(-3.0);
    EXPECT_EQ(a.getHash(), b.getHash()) << "gain values do not count";
    // Only this Q differs between the two containers in a value that counts, 0.6 against 0.5, so
    // it alone must separate the hashes.
    b.getEffect<KvEffectId::LowShelf, KvAudioEffectLowShelf>()->FilterQ.getValueRef() =
        units::dimensionless::scalar_t(0.6);
    EXPECT_NE(a.getHash(), b.getHash());
    a.clear();
    // With no records left the sum has nothing to add, and the query below must cope with the
    // missing entries.
    EXPECT_EQ(a.getHash(), 0U);
    EXPECT_FALSE(a.isAnyEffectEnabledExceptGain());
}

TEST_F(KvAudioEffectsContainerTest, JsonRoundTripSharesKindsAndSkipsEmptyEntries)
{
    const KvAudioEffectsContainer first;
    const KvAudioEffectsContainer second;
    auto elliptic = first.getEffect<KvEffectId::Elliptic, KvAudioEffectElliptic>();
    // Set to a value other than its default, so that the checks below can tell a member left out
    // of the JSON from one that was written.
    elliptic->EffectShowCurve.getValueRef() = true;
    elliptic->Frequency.getValueRef() = hertz_t(250.0);
    const std::string json = toJson(first, second);

    // For a polymorphic pointer cereal writes the class name the first time the class appears in
    // an archive and afterwards only its id. Two gain records therefore have to yield one name.
    const auto first_gain = json.find("\"polymorphic_name\": \"KV::Data::KvAudioEffectGain\"");
    ASSERT_NE(first_gain, std::string::npos);
    EXPECT_EQ(json.find("\"polymorphic_name\": \"KV::Data::KvAudioEffectGain\"", first_gain + 1), std::string::npos)
        << "the second gain record carries no name";
    // The class version is likewise written once per type, so nothing after the start of the
    // second container may contain it.
    const auto second_part = json.substr(json.find("\"second\""));
    EXPECT_EQ(second_part.find("cereal_class_version"), std::string::npos);
    // Matches layout as well as content: version, id, enabled flag, then gain, with the archive's
    // default indentation. A change to the order of the serialised members breaks this check.
    EXPECT_NE(json.find("\"data\": {\n                    \"cereal_class_version\": 0,\n                    \"EffectId\": \""
                        + first.getEffectBase(KvEffectId::Gain)->EffectId.get().toStdString()
                        + "\",\n                    \"EffectEnabled\": true,\n                    \"AudioGain\": 0.0\n"),
              std::string::npos)
        << json;
    EXPECT_EQ(json.find("EffectShowCurve"), std::string::npos);

    KvAudioEffectsContainer read_first;
    KvAudioEffectsContainer read_second;
    fromJson(json, read_first, read_second);
    for (const auto kind : KvAudioEffectsContainer::m_user_kinds)
        EXPECT_EQ(read_first.getEffectBase(kind)->EffectId.get(), first.getEffectBase(kind)->EffectId.get());
    const auto read_elliptic = read_first.getEffect<KvEffectId::Elliptic, KvAudioEffectElliptic>();
    EXPECT_DOUBLE_EQ(read_elliptic->Frequency.get().to<double>(), 250.0);
    // The source had true here. As the member is not in the JSON, the record read back holds its
    // default of false, while the frequency of 250 Hz did survive.
    EXPECT_FALSE(read_elliptic->EffectShowCurve.get());

    // An empty entry in a file keeps the record that was there.
    std::string hostile = toJson(first);
    // Cuts out everything from the gain member up to the high pass member, which relies on gain
    // being written directly before high pass. The replacement has the polymorphic id 0, which is
    // how cereal marks a null pointer.
    const auto gain_member = hostile.find("\"Gain\": {");
    const auto high_pass_member = hostile.find("\"HighPass\": {");
    hostile.replace(gain_member, high_pass_member - gain_member, "\"Gain\": {\"polymorphic_id\": 0},\n        ");
    KvAudioEffectsContainer kept_first;
    // Remembered before reading, so the check below can tell the kept record from a new one with
    // the same values.
    const auto kept_gain = kept_first.getEffectBase(KvEffectId::Gain);
    ASSERT_NO_THROW(fromJson(hostile, kept_first)) << hostile;
    EXPECT_EQ(kept_first.getEffectBase(KvEffectId::Gain), kept_gain);
    // The kept gain record is still switched on and still makes its processor; the other kinds are
    // off.
    EXPECT_EQ(kept_first.createAudioProcessors().size(), 1U);
    EXPECT_TRUE(kept_first.clone()->getEffectBase(KvEffectId::Gain));
}

TEST_F(KvAudioEffectsContainerTest, TestOnlyKindsRefuseToBeSerialised)
{
    std::ostringstream stream;
    cereal::JSONOutputArchive archive(stream);
    // Held through a pointer to the base class, so cereal has to go by the class of the object it
    // finds at run time.
    const KvAudioEffectBase::Ptr riaa = std::make_shared<KvAudioEffectRIAAPre>();
    // Writing such a record fails a check, so a test-only effect cannot slip unnoticed into saved
    // data.
    EXPECT_TRUE(KV::Test::expectFailedCheck(AssertionMode::ThrowException,
                                            [&] { archive(cereal::make_nvp("riaa", riaa)); }));
}
} // namespace
