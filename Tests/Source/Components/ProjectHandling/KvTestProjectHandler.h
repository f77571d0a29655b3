#pragma once

#include <JuceHeader.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/FileHandlers/ProjectFiles/KvFileContentHash.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Utilities/KvFile.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::Test
{
// The project handler of a test: a working folder and the records, registered
// as KvIProjectHandler while it lives. The records are built on first use, so
// a test that only reads master files needs no translation service.
class KvTestProjectHandler : public KV::ProjectHandling::KvIProjectHandler
{
public:
    explicit KvTestProjectHandler(juce::File working_directory) : m_folder(std::move(working_directory))
    {
        InterfaceManager().setInterface<KV::ProjectHandling::KvIProjectHandler>(this);
    }
    ~KvTestProjectHandler() override { InterfaceManager().removeInterface<KV::ProjectHandling::KvIProjectHandler>(); }

    KvTestProjectHandler(const KvTestProjectHandler&) = delete;
    KvTestProjectHandler& operator=(const KvTestProjectHandler&) = delete;

    const juce::File& getWorkingDirectory() const { return m_folder; }

    juce::String getProjectFileName() override { return {}; }
    juce::File getFile(const juce::String& file_name) override { return m_folder.getChildFile(file_name); }
    // Tests write their master files themselves: each one counts as written
    // by Kelvane as it is when it is first asked for, or when recordMasterFile
    // says it was written (again).
    KvMasterFileCheck::Master getMasterFile(const juce::String& file_name) const override
    {
        KvMasterFileCheck::Master master;
        if (m_folder == juce::File())
            return master;
        // As the application finds it: a name that is not plain names a file
        // elsewhere, which the checks never look at.
        master.file = m_folder.getChildFile(file_name);
        master.plain_name = KV::Data::KvTrack::isPlainFileName(file_name) && master.file.getParentDirectory() == m_folder;
        if (!master.plain_name)
            return master;
        const std::lock_guard lock(m_contents_mutex);
        auto known = m_contents.find(file_name);
        if (known == m_contents.end())
        {
            const auto content = digestOf(master.file);
            if (!content)
                return master;
            known = m_contents.emplace(file_name, *content).first;
        }
        master.content = known->second;
        return master;
    }
    // The test wrote the master file (again) as Kelvane writes one: its
    // content is taken now, as the file handler takes it when it copies a file in.
    void recordMasterFile(const juce::String& file_name)
    {
        const std::lock_guard lock(m_contents_mutex);
        m_contents.erase(file_name);
        if (const auto content = digestOf(m_folder.getChildFile(file_name)))
            m_contents.emplace(file_name, *content);
    }
    juce::File getSideDataFolder() const override
    {
        if (m_keep_sides_in_memory.load() || m_folder == juce::File())
            return {};
        return m_folder.getChildFile(KV::Util::KvFile::SideDataFolderName);
    }
    // With no side data folder every side stays in memory (a reference run).
    void keepSidesInMemory(bool keep) { m_keep_sides_in_memory = keep; }
    std::int64_t getWorkingDirectorySize() override
    {
        std::int64_t bytes = 0;
        for (const auto& file : m_folder.findChildFiles(juce::File::findFiles, true))
            bytes += file.getSize();
        return bytes;
    }
    void purgeTemporaryProjectFolder() override {}
    // A new project's records; the working folder stays.
    void projectNew() override
    {
        getProjectData().reset();
        m_current_side_index = 0;
    }
    int getNumSides() const override { return getProjectDataConst().getNumSides(); }
    void writeApplicationSettingsFile() override { ++application_settings_writes; }
    void loadApplicationSettings() override {}
    juce::File getProjectFile() override { return {}; }
    void deleteFile(const juce::String& file_name) override
    {
        deleted.insert(file_name);
        getFile(file_name).deleteFile();
    }

    KV::Data::KvProjectData& getProjectData() override { return records().project; }
    const KV::Data::KvProjectData& getProjectDataConst() const override { return records().project; }
    KV::Data::KvProjectSettings& getProjectSettings() override { return records().project_settings; }
    const KV::Data::KvProjectSettings& getProjectSettingsConst() const override { return records().project_settings; }
    KV::Data::KvApplicationSettings& getApplicationSettings() override { return records().application_settings; }
    const KV::Data::KvApplicationSettings& getApplicationSettingsConst() const override
    {
        return records().application_settings;
    }

    KV::Data::KvSide& getCurrentSide() override { return getProjectData().getSideRef(m_current_side_index); }
    const KV::Data::KvSide& getCurrentSideConst() const override
    {
        return getProjectDataConst().getSideRefConst(m_current_side_index);
    }
    int getCurrentSideIndex() const override { return m_current_side_index; }
    int setCurrentSideIndex(int index) override
    {
        m_current_side_index = std::clamp(index, 0, std::max(0, getProjectDataConst().getNumSides() - 1));
        return m_current_side_index;
    }

    std::int64_t getUsedMemorySize() const override
    {
        std::int64_t bytes = 0;
        for (const auto& side : getProjectDataConst().getSidesRefConst())
            bytes += side.getUsedMemorySize();
        return bytes;
    }

    // The names handed to deleteFile.
    std::set<juce::String> deleted;
    // How often the application settings file was asked to be written.
    std::atomic<int> application_settings_writes{0};

private:
    static std::optional<KvFileContentHash::Digest> digestOf(const juce::File& file)
    {
        juce::FileInputStream in(file);
        if (!in.openedOk())
            return std::nullopt;
        KvFileContentHash hash;
        juce::HeapBlock<char> buffer(1 << 16);
        for (int got; (got = in.read(buffer.get(), 1 << 16)) > 0;)
            hash.update(buffer.get(), static_cast<std::size_t>(got));
        return hash.digest();
    }

    struct Records
    {
        KV::Data::KvProjectData project;
        KV::Data::KvProjectSettings project_settings;
        KV::Data::KvApplicationSettings application_settings;
    };

    Records& records() const
    {
        std::call_once(m_made, [this] { m_records = std::make_unique<Records>(); });
        return *m_records;
    }

    juce::File m_folder;
    std::atomic<bool> m_keep_sides_in_memory{false};
    int m_current_side_index = 0;
    mutable std::mutex m_contents_mutex;
    mutable std::map<juce::String, KvFileContentHash::Digest> m_contents;
    mutable std::once_flag m_made;
    mutable std::unique_ptr<Records> m_records;
};
} // namespace KV::Test
