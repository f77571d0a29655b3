#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Components/FileHandlers/ProjectFiles/KvMasterFileCheck.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectBundleArchive.h"
#include "Components/ProjectData/Typewrapper/KvReplacedDocumentValues.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"

namespace KV::Data
{
class KvApplicationSettings;
class KvProjectData;
class KvProjectMetadata;
class KvProjectSettings;
} // namespace KV::Data

namespace KV::ThreadPool
{
class KvJobControlObject;
}

// The open project's files on disk: its working directory inside the
// temporary data folder, the bundle it came from or was last saved to, the
// JSON members, and the application settings file.
//
// No lock of its own: callers run one operation at a time under the
// project-data lock (a load under the write lock, a save under the read lock).
// Every failure raises its error record and leaves by exception.
class KvProjectFileHandler
{
public:
    // The fresh records an older-format "config.json" is read into. Nothing
    // live is touched until every record has been read.
    struct LegacyRecords
    {
        KV::Data::KvProjectMetadata& metadata;
        KV::Data::KvProjectSettings& project_settings;
        // A copy of the live application settings; the older format keeps some of them.
        KV::Data::KvApplicationSettings& application_settings;
        // A fresh project whose sides the reader fills.
        KV::Data::KvProjectData& project_data;
        // The project sample rate the document names (-1: the current rate stays).
        double& sample_rate;
    };
    // Reads "config.json" of the older format. It lives with project handling,
    // which hands it over here.
    using LegacyProjectReader = std::function<void(const juce::File& config_file, const LegacyRecords& records,
                                                   KV::ThreadPool::KvJobControlObject& job)>;

    KvProjectFileHandler() = default;
    // Deletes the working directory of the last project; a failure is logged.
    ~KvProjectFileHandler();

    KvProjectFileHandler(const KvProjectFileHandler&) = delete;
    KvProjectFileHandler& operator=(const KvProjectFileHandler&) = delete;

    // Without a reader, a bundle of the older format is refused (FileVersionNotSupported).
    void setLegacyProjectReader(LegacyProjectReader reader);

    void createWorkingDirectory();
    // Deletes the current working directory, when it is one of ours, and forgets it.
    void deleteWorkingDirectory();
    // Discards the working directory, forgets the bundle, creates a new working directory.
    void resetForNewProject();

    // A load that must not lose the open project: the current working
    // directory and bundle are set aside and the load gets a working
    // directory of its own, which unzipProjectBundle and readProjectFile then
    // use. readProjectFile, once everything has been read, takes the loaded
    // project over and deletes the set-aside directory; until then the live
    // records, their master files and the project sample rate stay as they were.
    void beginLoad();
    // Ends a load that did not complete: its working directory is deleted and
    // the set-aside directory and bundle are current again. Nothing happens
    // when no load is pending. Raises nothing (a folder left over is logged
    // and purged later).
    void abandonLoad();
    // Between beginLoad and the end of the load.
    bool isLoadPending() const { return m_load_pending; }

    juce::File getProjectFile() const { return m_project_file; }
    juce::File getWorkingDirectory() const { return m_working_directory; }
    juce::File getLegacyConfigFile() const;

    // True when the temporary data folder holds no sub-folder.
    bool isTemporaryProjectFolderEmpty() const;
    // Deletes every sub-folder of the temporary data folder except the
    // current working directory and one set aside by a pending load.
    void purgeTemporaryProjectFolder() const;
    // Bytes of all files under the working directory (0 without one).
    std::int64_t getWorkingDirectorySize() const;

    // Names are plain file names of the working directory: no folders, no
    // "." or "..", no separators or control characters.
    void getFile(const juce::String name, juce::File& file) const;
    // A track's master file of this name as the master checks take it: the
    // file of the working directory and what Kelvane wrote under the name.
    // Never raises; without a working directory no file is found.
    KvMasterFileCheck::Master getMasterFile(const juce::String& name) const;
    // Copies the source under the name; the copy's digest is kept, so that a
    // save packs exactly this content.
    void addFile(const juce::File source, const juce::String& name);
    void deleteFile(const juce::String name);

    // Extracts the bundle into the working directory. An entry that is a link,
    // absolute, climbs with "..", or would land outside the directory fails
    // the whole extraction: the working directory is deleted and File::Corrupt
    // raised. The digest of every file extracted is kept.
    void unzipProjectBundle(const juce::File& bundle);
    // A track's master file as checked before a save: the track and side it
    // is named by in an error.
    struct MasterFile
    {
        std::string track;
        std::string side;
        KvMasterFileCheck::Master master;
    };
    using MasterFiles = std::vector<MasterFile>;

    // Zips every regular file of the working directory into `file` (the last
    // bundle when empty). The archive is written beside the target and
    // replaces it only when complete, so a failed save keeps the old bundle.
    // Each of `masters` must still be there and go into the archive; one
    // gone since its check raises Project::TrackMasterFileMissing, one whose
    // bytes as packed are not its content Project::TrackMasterFileChanged.
    // `progress` (0..1) may be read by another thread while this runs.
    void saveProjectBundle(const juce::File& file, std::atomic<double>& progress, const MasterFiles& masters = {});
    // Reads the JSON members into fresh records and replaces the live project
    // data, project settings (and, for the older format, application
    // settings) and sets the project sample rate only when everything has
    // been read; then a pending load is complete. The caller holds the write lock.
    void readProjectFile(KV::ThreadPool::KvJobControlObject& job);
    // The values of the documents the last read took over did not hold (a
    // setting's name that it does not offer), each with what the setting
    // holds instead; the user is to be told. Taken once.
    std::vector<KV::Data::KvReplacedDocumentValues::Value> takeReplacedValues() { return std::move(m_replaced_values); }
    // Holds every track's master file to the master checks, as written: the
    // first one refused (in side and track order) raises
    // Project::TrackMasterFileMissing when it is not there (a bundle without
    // it could not be opened), Project::TrackMasterFileChanged when it is
    // not what Kelvane wrote or a load would refuse it for the track, each
    // naming the track, its side, the file and why. The caller holds a
    // project-data lock. Returns every track's master file, for saveProjectBundle.
    MasterFiles checkMasterFiles(const KV::Data::KvProjectData& project) const;
    // Writes "settings.json", "metadata.json" and "data.json" from the access
    // and removes a "config.json" left from an older bundle.
    void writeProjectFile(KV::ProjectHandling::KvProjectDataAccess access);

    // Replaces "app_settings.json" with the current record; the caller holds a project-data lock.
    void writeApplicationSettingsFile() const;
    // Loads "app_settings.json" under the write lock, then posts
    // ApplicationSettingsChanged. A missing or unreadable file ends in an
    // exception, is logged but not announced, and leaves the record as it was.
    void readApplicationSettingsFile();

    static juce::File getApplicationSettingsFile();

private:
    // The working directory, or Internal::Uninitialized.
    const juce::File& requireWorkingDirectory() const;
    // The working directory's child `name`, refusing names that are not plain file names.
    juce::File getChecked(const juce::String& name) const;
    void extractBundle(const juce::File& bundle);
    // Raises Project::TrackMasterFileMissing for the first master file that
    // is not there, or, given `listed`, not among them.
    static void requireMasterFiles(const MasterFiles& masters, const juce::Array<juce::File>* listed);
    // Raises the error of the refusal (Missing or Changed) naming the
    // master's track, side and file and why.
    [[noreturn]] static void raiseRefused(const MasterFile& master, const KvMasterFileCheck::Result& refusal);
    // The working directory is new or gone: no file in it is Kelvane's yet.
    void forgetContents() { m_contents.clear(); }
    // Deletes a folder of ours inside the temporary data folder; false when
    // there was none to delete (missing, or not ours).
    static bool deleteDirectory(const juce::File& directory);
    // The same for folders that are only left behind: a failure is logged.
    static void deleteDirectoryOrLog(const juce::File& directory);
    // The loaded project is live: the set-aside directory goes.
    void completeLoad();

    juce::File m_project_file;
    juce::File m_working_directory;
    // The digest of each file Kelvane wrote into the working directory, by name.
    KV::FileHandling::KvProjectBundleArchive::Contents m_contents;
    LegacyProjectReader m_legacy_reader;
    // While a load is pending: the open project's working directory, its
    // files' digests and its bundle.
    bool m_load_pending = false;
    juce::File m_kept_project_file;
    juce::File m_kept_working_directory;
    KV::FileHandling::KvProjectBundleArchive::Contents m_kept_contents;
    std::vector<KV::Data::KvReplacedDocumentValues::Value> m_replaced_values;
};
