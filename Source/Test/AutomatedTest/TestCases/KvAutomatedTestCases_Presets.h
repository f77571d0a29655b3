#pragma once

#include "Components/Presets/KvIPresetHandler.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCasesBase.h"

#include <memory>
#include <string>

namespace KV::Test::AutomatedTest
{
// The preset handler driven directly from the self-test thread: every factory
// preset and the default one applied, each preset made the default in turn,
// and user presets added, duplicated, renamed and deleted in bulk. After each
// change of the preset list the numbers of user, factory and all presets are
// checked against what the change should have made of them.
class KvAutomatedTestCases_Presets : public KvAutomatedTestCasesBase
{
public:
    KvAutomatedTestCases_Presets();
    ~KvAutomatedTestCases_Presets() override;

    // shortTest, then a bulk test of 50; the data sets are not used.
    void run(std::shared_ptr<KvTestExecutionParameters> parameters) override;

    // Applies all, bulk-tests 10 and walks the default; the default preset of
    // the start is the default again at the end, also after a failure.
    void shortTest();

    void applyAllFactoryPresets();
    void testDefault();
    // Adds `count` user presets and `count` copies of a factory preset, renames
    // them, checks that a settings change marks every preset modified, and
    // deletes them again; the preset counts are those of the start afterwards.
    void bulkTest(int count);

    // The first preset flagged default; none is reported and gives an empty pointer.
    KV::Preset::KvPreset::Ptr getDefaultPreset() const;

private:
    KV::Preset::KvPreset::Ptr addUserPreset(std::string name);
    KV::Preset::KvPreset::Ptr duplicateFactoryPreset();
    void modifyPresetMetadata(KV::Preset::KvPreset::Ptr preset, std::string name, std::string description);
    void deleteUserPreset(KV::Preset::KvPreset::Ptr preset);
    void checkPresetsModified(KV::Preset::KvPresetPtrVector presets);

    KV::Preset::KvIPresetHandler* m_preset_handler = nullptr;
    // The factory presets as they were when this object was made.
    KV::Preset::KvPresetPtrVector m_factory_presets;
};
} // namespace KV::Test::AutomatedTest
