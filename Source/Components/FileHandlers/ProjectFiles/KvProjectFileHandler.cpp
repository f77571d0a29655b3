/*
 * Keeps the open project as loose files in its own directory below the temporary data folder and
 * moves it to and from a zip bundle. A load goes through beginLoad, unzipProjectBundle and
 * readProjectFile; the open project is set aside until the last of them has succeeded, and
 * abandonLoad brings it back otherwise. A save first writes the documents into the directory, then
 * checks the master files, then packs the directory. The digests in m_contents, recorded as files
 * are extracted or added, tie these steps together: the master checks and the packing compare
 * against them.
 */
#include "Components/FileHandlers/ProjectFiles/KvProjectFileHandler.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Components/FileHandlers/ProjectFiles/KvContentCheckedStream.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectBundleArchive.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectFileErrors.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Metadata/KvProjectMetadata.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsMessages.h"
#include "Components/ProjectData/Serialization/KvProjectDataSerializer.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectData/Tracks/KvTrack.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Logging/KvLog.h"
#include "Utilities/KvFile.h"
#include "Utilities/KvTimeMeasurement.h"

using KV::FileHandling::ProjectFileErrors::raise;
using KV::ProjectHandling::AccessType;
using KV::Util::KvFile;
namespace ErrorCode = KV::ErrorHandling::ErrorCode;

namespace
{
// Given to every serializer below, for the project documents and the application settings alike,
// so a change here affects the reading and writing of both.
constexpr std::int32_t DocumentClassVersion = 200;
// A document without a sample rate of its own: the current rate stays.
constexpr double NoDocumentSampleRate = -1.0;

// A new working directory's name: 32 lower-case hexadecimal digits.
juce::String newDirectoryName()
{
    // A random name lets the open project's directory and that of a running load stand side by
    // side.
    return juce::Uuid().toString().toLowerCase();
}

// The immediate sub-folders of the temporary data folder, links included.
juce::Array<juce::File> temporarySubFolders()
{
    const juce::File temporary = KvFile::getTempDataDirectory();
    // Without a temporary folder the list is empty, so the purge has nothing to delete.
    if (temporary == juce::File())
        return {};
    return temporary.findChildFiles(juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::no);
}

// lstat does not follow links, so a link to a regular file answers false, and so does a missing
// file.
bool isRegularFile(const juce::File& file)
{
    struct stat status
    {
    };
    return ::lstat(file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG(status.st_mode);
}

// Looks only at the owner's write bit: mode 0644 answers true, 0444 false. It follows links,
// unlike isRegularFile, and a file that cannot be examined counts as not writable.
bool isOwnerWritable(const juce::File& file)
{
    struct stat status
    {
    };
    return ::stat(file.getFullPathName().toRawUTF8(), &status) == 0 && (status.st_mode & S_IWUSR) != 0;
}

// The regular files under the folder, at any depth, hidden ones included, in
// listing order. Links and anything else are left out (and logged), and so is
// the data of sides not in use, which belongs to this session only.
juce::Array<juce::File> regularFilesBelow(const juce::File& folder)
{
    const juce::File side_data = folder.getChildFile(KvFile::SideDataFolderName);
    juce::Array<juce::File> files;
    for (const auto& entry :
         folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        // Both tests are needed: the first drops the folder itself, the second everything below
        // it.
        if (entry == side_data || entry.isAChildOf(side_data))
            continue;
        // A plain folder is neither added nor logged, because its files turn up as entries of
        // their own. An empty folder therefore leaves no trace in the bundle.
        if (isRegularFile(entry))
            files.add(entry);
        else if (!entry.isDirectory() || entry.isSymbolicLink())
            KV_LOG(Warning, FileHandling, "Not a regular file, left out: " << KV::Util::KvFile::pathOf(entry));
    }
    // In path order, not the order the file system lists them in: the same
    // folder always gives the same bundle. The project documents come first,
    // so that a desktop knows a project by the first entry of its zip.
    files.sort();
    // Only files directly in the folder can rank 0 to 2. A file with a document's name in a
    // sub-folder gets 3 like any other.
    const auto rank = [&folder](const juce::File& file)
    {
        if (file.getParentDirectory() != folder)
            return 3;
        const juce::String name = file.getFileName();
        return name == KV::Util::KvFile::ProjectSettingsFilename ? 0
               : name == KV::Util::KvFile::ProjectDataFilename   ? 1
               : name == KV::Util::KvFile::ProjectMetadataFilename ? 2
                                                                 : 3;
    };
    // The sort must be stable to keep the path order among equal ranks: ranks 3, 0, 3, 1 become 0,
    // 1, 3, 3 with the two 3s in their former order.
    std::stable_sort(files.begin(), files.end(),
                     [&rank](const juce::File& a, const juce::File& b) { return rank(a) < rank(b); });
    return files;
}

// A master file as the archive writer reads it, checked against what Kelvane
// wrote: the bytes packed are the bytes checked. At the end of the file a
// different content fails the read, and with it the archive.
class PackedMasterStream : public juce::InputStream
{
public:
    // The flag is kept by reference, so it must outlive the stream.
    PackedMasterStream(const juce::File& file, const KvFileContentHash::Digest& expected, bool& changed)
        : m_in(file.createInputStream(), expected), m_changed(changed)
    {
    }

    juce::int64 getTotalLength() override { return m_in.getTotalLength(); }
    juce::int64 getPosition() override { return m_in.getPosition(); }
    // The writer reads once, from the start.
    bool setPosition(juce::int64 position) override { return position == m_in.getPosition(); }
    // Only once a read has found the end and checked the content.
    bool isExhausted() override { return m_done; }
    // Passes blocks on until a read brings no more bytes; that read decides the outcome. Zero
    // bytes with matching content is a normal end, while a read error, a file that did not open or
    // other content sets the flag and answers -1.
    int read(void* target, int bytes) override
    {
        if (m_done)
            return 0;
        const int got = m_in.openedOk() ? m_in.read(target, bytes) : -1;
        if (got > 0)
            return got;
        m_done = true;
        if (got == 0 && m_in.matchesToEnd())
            return 0;
        // Set for a file that would not open too. saveProjectBundle therefore looks for missing
        // files first and reads this flag only afterwards.
        m_changed = true;
        return -1;
    }

private:
    KvContentCheckedStream m_in;
    bool& m_changed;
    bool m_done = false;
};

// Copies the builder's progress, written on this thread before each member,
// into the value other threads read, whenever the builder writes.
class ProgressForwardingStream : public juce::OutputStream
{
public:
    ProgressForwardingStream(juce::OutputStream& target, const double& source, std::atomic<double>& progress)
        : m_target(target), m_source(source), m_progress(progress)
    {
    }

    void flush() override { m_target.flush(); }
    juce::int64 getPosition() override { return m_target.getPosition(); }
    bool setPosition(juce::int64 position) override { return m_target.setPosition(position); }
    bool write(const void* data, size_t size) override
    {
        // The plain double is read on the thread that also writes it; only the atomic crosses
        // threads. The value moves on only when bytes are written, so saveProjectBundle stores the
        // last one itself.
        m_progress.store(m_source);
        return m_target.write(data, size);
    }

private:
    juce::OutputStream& m_target;
    const double& m_source;
    std::atomic<double>& m_progress;
};
} // namespace

// A pending load is abandoned first. That removes the load's directory and makes the set-aside one
// current again, so the code below deletes the open project's directory and neither is left
// behind.
KvProjectFileHandler::~KvProjectFileHandler()
{
    abandonLoad();
    if (m_working_directory == juce::File())
        return;
    try
    {
        deleteWorkingDirectory();
    }
    catch (...) // a destructor must not throw; the folder stays until the next purge
    {
        KV_LOG(Warning, FileHandling, "Temporary directory not deleted: " << KV::Util::KvFile::pathOf(m_working_directory));
    }
}

// Without a reader, readProjectFile refuses a project that holds the older document.
void KvProjectFileHandler::setLegacyProjectReader(LegacyProjectReader reader)
{
    m_legacy_reader = std::move(reader);
}

// Does not delete the directory used before; callers delete it first or keep it. The member
// changes only once the new directory is known to exist, so a failure leaves the former one in
// use.
void KvProjectFileHandler::createWorkingDirectory()
{
    const juce::File temporary = KvFile::getTempDataDirectory();
    const juce::File directory =
        temporary == juce::File() ? juce::File() : temporary.getChildFile(newDirectoryName());
    if (directory != juce::File())
        directory.createDirectory();
    // An unset temporary folder arrives here as an empty file and is reported like a failed
    // creation. A link under the new name is refused, as the project's files would land where it
    // points.
    if (directory == juce::File() || !directory.isDirectory() || directory.isSymbolicLink())
        raise<ErrorCode::Directory::Create>(KV_SOURCE_LOCATION, {}, KV::Util::KvFile::pathOf(directory));
    m_working_directory = directory;
    // Digests recorded for the former directory say nothing about files in this one.
    forgetContents();
    KV_LOG(Info, FileHandling, "Created temporary directory: " << KV::Util::KvFile::pathOf(directory));
}

// Answers true only when the directory was really deleted. False means there was nothing to do or
// it was not ours to delete; a deletion that was tried and failed raises.
bool KvProjectFileHandler::deleteDirectory(const juce::File& directory)
{
    if (!directory.exists())
        return false;
    const juce::File temporary = KvFile::getTempDataDirectory();
    // The last guard before a recursive delete: only something below the temporary folder
    // qualifies, and the folder itself is not its own child.
    if (temporary == juce::File() || !directory.isAChildOf(temporary))
        return false;
    // Write permission is given back to the whole tree first, because entries cannot be removed
    // from a folder that is not writable.
    if (!isOwnerWritable(directory) && !directory.setReadOnly(false, true))
        raise<ErrorCode::Directory::AccessDenied>(KV_SOURCE_LOCATION, {}, KV::Util::KvFile::pathOf(directory));
    // False means links are removed themselves and what they point to stays.
    if (!directory.deleteRecursively(false))
        raise<ErrorCode::Directory::Delete>(KV_SOURCE_LOCATION, {}, KV::Util::KvFile::pathOf(directory));
    KV_LOG(Info, FileHandling, "Deleted temporary directory: " << KV::Util::KvFile::pathOf(directory));
    return true;
}

// For the two ends of a load, where it is already settled which project stays open. A folder that
// cannot be removed must not turn that into a failure.
void KvProjectFileHandler::deleteDirectoryOrLog(const juce::File& directory)
{
    if (directory == juce::File())
        return;
    try
    {
        deleteDirectory(directory);
    }
    catch (...) // reported when raised; the folder stays until the next purge
    {
        KV_LOG(Warning, FileHandling, "Temporary directory not deleted: " << KV::Util::KvFile::pathOf(directory));
    }
}

// The member is cleared only after a real deletion. When deleteDirectory raises or answers false,
// the handler still names the same directory.
void KvProjectFileHandler::deleteWorkingDirectory()
{
    if (deleteDirectory(m_working_directory))
    {
        m_working_directory = juce::File();
        forgetContents();
    }
}

// Deletes before it creates: if the old directory cannot be deleted, this raises while the handler
// still points to it and to its project file.
void KvProjectFileHandler::resetForNewProject()
{
    if (m_working_directory != juce::File())
        deleteWorkingDirectory();
    // Without this, a save that gives no file name would overwrite the bundle of the previous
    // project.
    m_project_file = juce::File();
    createWorkingDirectory();
}

void KvProjectFileHandler::beginLoad()
{
    // A load that never ended gives way to this one.
    abandonLoad();
    const juce::File open_directory = m_working_directory;
    // Copied before createWorkingDirectory, which starts the new directory without digests.
    KV::FileHandling::KvProjectBundleArchive::Contents open_contents = m_contents;
    createWorkingDirectory();
    // The kept values are set only after the new directory exists. If creating it raises, no load
    // is pending and the open project goes on unchanged.
    m_kept_working_directory = open_directory;
    m_kept_contents = std::move(open_contents);
    m_kept_project_file = m_project_file;
    m_load_pending = true;
}

// Does nothing without a pending load, so it can be called at any time, as beginLoad and the
// destructor do.
void KvProjectFileHandler::abandonLoad()
{
    if (!m_load_pending)
        return;
    m_load_pending = false;
    // A failed extraction has deleted the load's directory already.
    deleteDirectoryOrLog(m_working_directory);
    // Directory, digests and project file go back together; digests of one directory beside files
    // of another would make the master checks refuse good files.
    m_working_directory = m_kept_working_directory;
    m_contents = std::exchange(m_kept_contents, {});
    m_project_file = m_kept_project_file;
    m_kept_working_directory = juce::File();
    m_kept_project_file = juce::File();
    KV_LOG(Info, FileHandling, "Load project: not loaded; the open project stays in " << KV::Util::KvFile::pathOf(m_working_directory));
}

// The new project is already in the current members, so only what was set aside for going back is
// dropped. After this, abandonLoad has no effect.
void KvProjectFileHandler::completeLoad()
{
    if (!m_load_pending)
        return;
    m_load_pending = false;
    const juce::File replaced = m_kept_working_directory;
    m_kept_working_directory = juce::File();
    m_kept_contents.clear();
    m_kept_project_file = juce::File();
    // Deleted last, when no member names it any more. If that fails it is only logged, and a later
    // purge no longer skips the folder.
    deleteDirectoryOrLog(replaced);
}

// Only the path; the file need not exist.
juce::File KvProjectFileHandler::getLegacyConfigFile() const
{
    return m_working_directory.getChildFile(KvFile::LegacyConfigFilename);
}

// Counts the current working directory too, so the answer is false as long as that directory
// exists there.
bool KvProjectFileHandler::isTemporaryProjectFolderEmpty() const
{
    return temporarySubFolders().isEmpty();
}

void KvProjectFileHandler::purgeTemporaryProjectFolder() const
{
    for (const auto& folder : temporarySubFolders())
    {
        // During a load two directories are in use: the one being filled and the one to go back
        // to. Deleting the second would leave abandonLoad with nothing to restore.
        if (folder == m_working_directory || (m_load_pending && folder == m_kept_working_directory))
            continue;
        // The first folder that cannot be deleted ends the purge, and those after it in the list
        // stay.
        if (!folder.deleteRecursively(false))
            raise<ErrorCode::Directory::Delete>(KV_SOURCE_LOCATION, {}, KV::Util::KvFile::pathOf(folder));
        KV_LOG(Info, FileHandling, "Purged temporary directory: " << KV::Util::KvFile::pathOf(folder));
    }
}

// Includes the data of sides not in use, which a save leaves out, so the result can be larger than
// what goes into the bundle.
std::int64_t KvProjectFileHandler::getWorkingDirectorySize() const
{
    if (m_working_directory == juce::File())
        return 0;
    std::int64_t bytes = 0;
    for (const auto& file :
         m_working_directory.findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        bytes += file.getSize();
    return bytes;
}

// Answers a reference to the member itself, so it must not be held across a call that replaces or
// deletes the directory.
const juce::File& KvProjectFileHandler::requireWorkingDirectory() const
{
    if (m_working_directory == juce::File())
        raise<ErrorCode::Internal::Uninitialized>(KV_SOURCE_LOCATION, "No working directory.");
    return m_working_directory;
}

// Turns a name into a path directly in the working directory or raises. It does not test that the
// file exists, so addFile can use it for a new one.
juce::File KvProjectFileHandler::getChecked(const juce::String& name) const
{
    const juce::File& directory = requireWorkingDirectory();
    if (name.isEmpty())
        raise<ErrorCode::Internal::Uninitialized>(KV_SOURCE_LOCATION, "Empty file name.");
    // Names come from project files: nothing outside the working directory is reachable.
    const juce::File file = directory.getChildFile(name);
    // The parent must be the directory itself: "sub/a.wav" has the parent "sub" and "../a.wav" the
    // temporary folder, so both are refused.
    if (!KV::Data::KvTrack::isPlainFileName(name) || file.getParentDirectory() != directory)
        raise<ErrorCode::File::NotFound>(KV_SOURCE_LOCATION, "Not a plain file name.", name.toStdString());
    return file;
}

// Adds to getChecked that a regular file must be there; a link counts as not found. The caller's
// file is set before that test, so it holds the path even when this raises.
void KvProjectFileHandler::getFile(const juce::String name, juce::File& file) const
{
    file = getChecked(name);
    if (!isRegularFile(file))
        raise<ErrorCode::File::NotFound>(KV_SOURCE_LOCATION, {}, name.toStdString());
}

// Unlike getFile, this does not raise for a bad name or a missing directory. Both leave plain_name
// false, which KvMasterFileCheck::presence answers with Missing, so the caller can name the track
// in its message.
KvMasterFileCheck::Master KvProjectFileHandler::getMasterFile(const juce::String& name) const
{
    KvMasterFileCheck::Master master;
    if (m_working_directory == juce::File())
        return master;
    master.file = m_working_directory.getChildFile(name);
    master.plain_name =
        KV::Data::KvTrack::isPlainFileName(name) && master.file.getParentDirectory() == m_working_directory;
    // A file that came into the directory other than by extraction or addFile has no digest, and a
    // check with as_written refuses it.
    if (const auto known = m_contents.find(name); known != m_contents.end())
        master.content = known->second;
    return master;
}

void KvProjectFileHandler::addFile(const juce::File source, const juce::String& name)
{
    KV_LOG(Info, FileHandling, "Adding file : " << KV::Util::KvFile::pathOf(source));
    const juce::File target = getChecked(name);
    if (!source.existsAsFile())
        raise<ErrorCode::File::NotFound>(KV_SOURCE_LOCATION, {}, KV::Util::KvFile::pathOf(source));
    // The old digest goes before the copy starts and the new one is set after the commit, so a
    // digest is recorded only for a finished copy.
    m_contents.erase(name);
    // Written beside the target and renamed over it: never through a link
    // left in the directory, and never half a copy under the name.
    juce::FileInputStream in(source);
    if (!in.openedOk())
        raise<ErrorCode::File::Open>(KV_SOURCE_LOCATION, {}, KV::Util::KvFile::pathOf(source));
    KvFileContentHash hash;
    KvSafeFileWriter writer(target, KvSafeFileWriter::Durability::SessionOnly);
    juce::HeapBlock<char> buffer(1 << 20);
    for (;;)
    {
        const int got = in.read(buffer.get(), 1 << 20);
        // No bytes before the end of the file is a read error as well. Taken for the end, it would
        // pass a shortened copy off as complete.
        if (got < 0 || (got == 0 && !in.isExhausted()))
            raise<ErrorCode::File::Open>(KV_SOURCE_LOCATION, "The file could not be read to its end.", KV::Util::KvFile::pathOf(source));
        if (got == 0)
            break;
        if (!writer.getStream().write(buffer.get(), static_cast<std::size_t>(got)))
            KvSafeFileWriter::raiseWriteError(target, KV_SOURCE_LOCATION);
        // Hashed from the same buffer that was written, so the digest describes the copy even if
        // the source changes meanwhile.
        hash.update(buffer.get(), static_cast<std::size_t>(got));
    }
    writer.commit();
    if (!isOwnerWritable(target) && !target.setReadOnly(false))
        raise<ErrorCode::File::Open>(KV_SOURCE_LOCATION, {}, KV::Util::KvFile::pathOf(target));
    m_contents[name] = hash.digest();
}

// The digest is dropped along with the file, so a file that later appears under this name is not
// compared with the deleted one.
void KvProjectFileHandler::deleteFile(const juce::String name)
{
    KV_LOG(Info, FileHandling, "Deleting file : " << name.toStdString());
    const juce::File file = getChecked(name);
    if (!file.existsAsFile())
        raise<ErrorCode::File::NotFound>(KV_SOURCE_LOCATION, {}, KV::Util::KvFile::pathOf(file));
    m_contents.erase(name);
    KvFile::deleteFile(file, true);
}

void KvProjectFileHandler::unzipProjectBundle(const juce::File& bundle)
{
    requireWorkingDirectory();
    if (!bundle.existsAsFile())
        raise<ErrorCode::File::NotFound>(KV_SOURCE_LOCATION, {}, KV::Util::KvFile::pathOf(bundle));
    extractBundle(bundle);
    // Set only after the extraction has succeeded, so a refused bundle does not become the target
    // of the next save. readProjectFile also uses it to name the file in its errors.
    m_project_file = bundle;
}

void KvProjectFileHandler::extractBundle(const juce::File& bundle)
{
    KV::FileHandling::KvProjectBundleArchive::Contents contents;
    const std::string failure = KV::FileHandling::KvProjectBundleArchive::extract(bundle, m_working_directory, &contents);
    // A file that is no archive counts as success without entries; readProjectFile then refuses it
    // because the documents are missing.
    if (failure.empty())
    {
        // Replaced as a whole, not merged, so the digests are exactly those of the files just
        // extracted.
        m_contents = std::move(contents);
        return;
    }
    KV_LOG(Error, FileHandling, "Load project: extracting failed: " << failure << " Bundle: " << KV::Util::KvFile::pathOf(bundle));
    // A half-extracted directory is never used.
    deleteWorkingDirectory();
    raise<ErrorCode::File::Corrupt>(KV_SOURCE_LOCATION, failure, KV::Util::KvFile::pathOf(bundle));
}

// Packs the working directory as it stands on disk, so the documents must have been written
// before. An empty file means saving to the current project file. The masters are those that
// checkMasterFiles answered; they are checked again here, because files can change between the two
// calls.
void KvProjectFileHandler::saveProjectBundle(const juce::File& file, std::atomic<double>& progress,
                                             const MasterFiles& masters)
{
    const juce::File& directory = requireWorkingDirectory();
    const juce::File target = file != juce::File() ? file : m_project_file;
    if (target == juce::File())
        raise<ErrorCode::Internal::Uninitialized>(KV_SOURCE_LOCATION, "No project file to save to.");
    if (target.isDirectory())
        raise<ErrorCode::File::Open>(KV_SOURCE_LOCATION, "The target is a folder.", KV::Util::KvFile::pathOf(target));
    if (target.existsAsFile() && !isOwnerWritable(target) && !target.setReadOnly(false))
        raise<ErrorCode::File::Open>(KV_SOURCE_LOCATION, "File is not writable. Readonly flag is set.",
                                     KV::Util::KvFile::pathOf(target));

    // Listed once. The members below are built from this list in the same order, so one index
    // serves for both.
    const juce::Array<juce::File> files = regularFilesBelow(directory);
    // A master file gone since the check would leave a bundle that cannot be opened.
    requireMasterFiles(masters, &files);
    std::vector<KV::FileHandling::KvProjectBundleArchive::Member> members;
    members.reserve(static_cast<std::size_t>(files.size()));
    for (const auto& member : files)
        members.push_back({member.getRelativePathFrom(directory).replaceCharacter('\\', '/'), member.getSize()});
    // Refused before any file is opened for packing or anything is written beside the target.
    const std::string refusal = KV::FileHandling::KvProjectBundleArchive::checkLimits(members);
    if (!refusal.empty())
        raise<ErrorCode::File::Open>(KV_SOURCE_LOCATION, refusal, KV::Util::KvFile::pathOf(target));

    // Per master, whether its bytes as packed were not what Kelvane wrote.
    // Declared before the builder, whose streams write to it.
    std::unique_ptr<bool[]> changed(new bool[masters.size()]());
    juce::ZipFile::Builder builder;
    for (std::size_t index = 0; index < members.size(); ++index)
    {
        const juce::File& member = files.getReference(static_cast<int>(index));
        KV_LOG(Trace, FileHandling, "Save project: putting file to zip:" << member.getFileName().toStdString());
        // Finds the first track that uses this file. If tracks 0 and 1 share one master, only flag
        // 0 can be set, and the error names track 0.
        const auto master = std::find_if(masters.begin(), masters.end(), [&member](const MasterFile& m)
                                         { return m.master.file == member && m.master.content; });
        // Files without a digest to compare go in directly. The 0 in both calls stores the data
        // uncompressed.
        if (master == masters.end())
            builder.addFile(member, 0, members[index].name);
        else
            builder.addEntry(new PackedMasterStream(member, *master->master.content,
                                                    changed[static_cast<std::size_t>(master - masters.begin())]),
                             0, members[index].name, member.getLastModificationTime());
    }

    KV_LOG(Info, FileHandling, "Save project: Start saving zipped project file");
    // The archive goes to a temporary file beside the target and replaces it
    // only when complete: the previous bundle survives any failure.
    KvSafeFileWriter writer(target);
    double builder_progress = 0.0;
    bool written = false;
    {
        // The inner block ends the forwarding stream before the writer is committed or discarded.
        ProgressForwardingStream stream(writer.getStream(), builder_progress, progress);
        written = builder.writeToStream(stream, &builder_progress);
    }
    if (!written)
    {
        writer.discard();
        KV_LOG(Error, FileHandling, "Save project: End saving zipped project file: FAILED");
        // A master file that went or changed while it was packed is named.
        requireMasterFiles(masters, nullptr);
        // Looked at after the presence check, since a file that would not open sets its flag too.
        // With no master to blame, the general error for the target follows.
        for (std::size_t index = 0; index < masters.size(); ++index)
            if (changed[index])
                raiseRefused(masters[index], KvMasterFileCheck::contentChanged());
        raise<ErrorCode::File::Open>(KV_SOURCE_LOCATION, {}, KV::Util::KvFile::pathOf(target));
    }
    try
    {
        writer.commit();
    }
    catch (...)
    {
        KV_LOG(Error, FileHandling, "Save project: End saving zipped project file: FAILED");
        throw;
    }
    // Takes over what the builder set after its last write, and only once the bundle is in place.
    progress.store(builder_progress);
    KV_LOG(Info, FileHandling, "Save project: End saving zipped project file: Success");
    // A failed save under a new name leaves the former project file as the target.
    m_project_file = target;
}

// Reads the documents in the working directory into local records and then moves them into the
// live project. If anything raises before the end, the load stays pending and abandonLoad can
// still return to the open project.
void KvProjectFileHandler::readProjectFile(KV::ThreadPool::KvJobControlObject& job)
{
    using namespace KV::Data;
    KV::Util::KvTimeMeasurement measurement("Load project configuration file");
    const KvProjectDataChangePropagationInhibitor inhibitor(InhibitionType::CurrentThread,
                                                            KvProjectDataChangePropagationInhibitor::StartAtOnce);
    // No lock is taken here, so the caller must already hold write access to the project.
    const auto access = KV::ProjectHandling::KvProjectDataLock::getAccessWithoutLocking(AccessType::Write);
    const juce::File& directory = requireWorkingDirectory();
    const juce::File config = directory.getChildFile(KvFile::LegacyConfigFilename);
    const juce::File settings_file = directory.getChildFile(KvFile::ProjectSettingsFilename);
    const juce::File data_file = directory.getChildFile(KvFile::ProjectDataFilename);
    const juce::File metadata_file = directory.getChildFile(KvFile::ProjectMetadataFilename);

    // Everything is read into fresh records first; the live project changes
    // only when every member has been read.
    KvProjectMetadata metadata;
    KvProjectSettings project_settings;
    std::vector<KvSide> sides;
    std::unique_ptr<KvApplicationSettings> application_settings;
    // Set with the records: until then the open project keeps its rate.
    double sample_rate = NoDocumentSampleRate;
    // Cleared at the start, so a load that fails does not show the values of an earlier one. The
    // collector below must exist before the first document is read.
    m_replaced_values.clear();
    const KvReplacedDocumentValues replaced;

    // The older document wins when both formats are present, which is why writeProjectFile deletes
    // it.
    if (isRegularFile(config))
    {
        if (!m_legacy_reader)
            raise<ErrorCode::Project::FileVersionNotSupported>(KV_SOURCE_LOCATION, "No reader of the older format.",
                                                               KV::Util::KvFile::pathOf(config));
        // The reader works on a copy of the current settings: what the older document does not set
        // keeps its value, and the live settings stay untouched until the read has succeeded.
        application_settings = std::make_unique<KvApplicationSettings>(access.getApplicationSettingsConst());
        KvProjectData legacy_project;
        measurement.addTimestamp("parse legacy project");
        m_legacy_reader(
            config, LegacyRecords{metadata, project_settings, *application_settings, legacy_project, sample_rate}, job);
        sides.swap(legacy_project.getSidesRef());
    }
    else if (isRegularFile(settings_file) && isRegularFile(data_file) && isRegularFile(metadata_file))
    {
        // A refused document names the file the user opened, not the working
        // directory it was unpacked into.
        const std::string shown_as = m_project_file != juce::File() ? KV::Util::KvFile::pathOf(m_project_file) : std::string();
        measurement.addTimestamp("parse metadata");
        sample_rate =
            KvProjectDataSerializer(KV::Util::KvFile::pathOf(metadata_file), DocumentClassVersion, shown_as).loadMetadata(metadata);
        measurement.addTimestamp("parse settings");
        KvProjectDataSerializer(KV::Util::KvFile::pathOf(settings_file), DocumentClassVersion, shown_as)
            .loadProjectSettings(project_settings);
        measurement.addTimestamp("parse side data");
        KvProjectDataSerializer(KV::Util::KvFile::pathOf(data_file), DocumentClassVersion, shown_as).loadSides(sides);
    }
    else
    {
        // Anything else the user opened (a text, a sound file, a copy cut
        // short) yields no project documents: it is named, not the working
        // directory it was unpacked into.
        const juce::File opened = m_project_file != juce::File() ? m_project_file : directory;
        raise<ErrorCode::File::Corrupt>(KV_SOURCE_LOCATION,
                                        "This is not a Kelvane project, or it is damaged: it holds no project "
                                        "documents. Open a project saved by Kelvane.",
                                        KV::Util::KvFile::pathOf(opened));
    }

    if (sample_rate != NoDocumentSampleRate)
        KV::Audio::KvSampleRateHandler::setSampleRate(sample_rate);
    KvProjectData& project = access.getProjectData();
    project.getMetadataRef().assignFrom(metadata, false);
    access.getProjectSettings().assignFrom(project_settings, SettingsChangeOrigin::ProjectFileOrDefaultPreset);
    if (application_settings)
        access.getApplicationSettings().assignFrom(*application_settings);
    // After the swap the local vector holds the former project's sides, which are freed when this
    // method returns.
    project.getSidesRef().swap(sides);
    m_replaced_values = replaced.values();
    // Must stay last, because it deletes the directory of the former project and ends the way
    // back.
    completeLoad();
}

// Answers one entry per track, in the order of sides and tracks, so a file used by several tracks
// appears several times. The first refused file raises, and nothing is returned then.
KvProjectFileHandler::MasterFiles KvProjectFileHandler::checkMasterFiles(const KV::Data::KvProjectData& project) const
{
    requireWorkingDirectory();
    MasterFiles masters;
    // The header of each file is read once, however many tracks name it.
    std::map<juce::String, KvMasterFileCheck::Header> headers;
    for (const auto& side : project.getSidesRefConst())
        for (const auto& track : side.getTracksRefConst())
        {
            MasterFile master{track.getTrackTitle().toStdString(), side.getLabel().toStdString(),
                              getMasterFile(track.getMasterFileName())};
            const juce::File file = master.master.file;
            // Presence, range and size are checked for each track, as ranges differ. Only the
            // header is shared: ten tracks on one file open it for its header once.
            const KvMasterFileCheck::Result result = KvMasterFileCheck::check(
                master.master, true, track.getStartSample(), track.getSampleCount(),
                [&headers, &file]
                {
                    // The name alone is enough as a key, because this runs only for plain names,
                    // which all lie in the one directory.
                    auto header = headers.find(file.getFileName());
                    if (header == headers.end())
                        header = headers.emplace(file.getFileName(), KvMasterFileCheck::readHeader(file)).first;
                    return header->second;
                });
            if (!result.accepted())
                raiseRefused(master, result);
            masters.push_back(std::move(master));
        }
    return masters;
}

// Both verdicts carry the same values and differ only in the error code. It raises in either case,
// so callers need no code for a return.
void KvProjectFileHandler::raiseRefused(const MasterFile& master, const KvMasterFileCheck::Result& refusal)
{
    const std::string path = KV::Util::KvFile::pathOf(master.master.file);
    KV_LOG(Error, FileHandling, "Save project: the master file of track \"" << master.track << "\" on side " << master.side
                                << " cannot be packed: " << refusal.reason << ": " << path);
    if (refusal.verdict == KvMasterFileCheck::Verdict::Missing)
        raise<ErrorCode::Project::TrackMasterFileMissing>(KV_SOURCE_LOCATION, {}, master.track, master.side, path,
                                                           refusal.reason);
    raise<ErrorCode::Project::TrackMasterFileChanged>(KV_SOURCE_LOCATION, {}, master.track, master.side, path,
                                                       refusal.reason);
}

// Used twice in a save: before packing with the list of files to pack, and after a failed packing
// without one, to find a file that has gone since.
void KvProjectFileHandler::requireMasterFiles(const MasterFiles& masters, const juce::Array<juce::File>* listed)
{
    for (const auto& master : masters)
    {
        if (const auto there = KvMasterFileCheck::presence(master.master); !there.accepted())
            raiseRefused(master, there);
        // A file that was away while the list was made and is back now passes the presence check
        // but would not be packed, so it is refused as well.
        if (listed != nullptr && !listed->contains(master.master.file))
            raiseRefused(master, {KvMasterFileCheck::Verdict::Missing, "it went while the project was saved"});
    }
}

// Writes into the working directory only; the user's bundle changes when saveProjectBundle packs
// it.
void KvProjectFileHandler::writeProjectFile(KV::ProjectHandling::KvProjectDataAccess access)
{
    using namespace KV::Data;
    const juce::File& directory = requireWorkingDirectory();
    // Each member is written beside itself and renamed over the old one.
    KvProjectDataSerializer(KV::Util::KvFile::pathOf(directory.getChildFile(KvFile::ProjectSettingsFilename)), DocumentClassVersion)
        .saveProjectSettings(access.getProjectSettings());
    KvProjectData& project = access.getProjectData();
    KvProjectDataSerializer(KV::Util::KvFile::pathOf(directory.getChildFile(KvFile::ProjectMetadataFilename)), DocumentClassVersion)
        .saveMetadata(project.getMetadataRef());
    KvProjectDataSerializer(KV::Util::KvFile::pathOf(directory.getChildFile(KvFile::ProjectDataFilename)), DocumentClassVersion)
        .saveSides(project.getSidesRef());
    // A project read from the older format is now saved in the current one;
    // its old document must not win on the next load.
    const juce::File config = directory.getChildFile(KvFile::LegacyConfigFilename);
    // exists() follows links and answers false for one that points nowhere, so links are asked for
    // separately. The old document goes only after all three new ones are saved; until then a
    // failure leaves it readable.
    if (config.exists() || config.isSymbolicLink())
        KvFile::deleteFile(config, true);
}

// Answers an empty file when there is no user data folder, which callers must test before using
// the path.
juce::File KvProjectFileHandler::getApplicationSettingsFile()
{
    const juce::File folder = KvFile::getUserDataDirectory();
    return folder == juce::File() ? juce::File() : folder.getChildFile(KvFile::ApplicationSettingsFilename);
}

void KvProjectFileHandler::writeApplicationSettingsFile() const
{
    const juce::File file = getApplicationSettingsFile();
    if (file == juce::File())
        raise<ErrorCode::File::Open>(KV_SOURCE_LOCATION, "No user data folder.",
                                     std::string(KvFile::ApplicationSettingsFilename));
    // Takes no lock, so the caller must hold at least read access.
    const auto access = KV::ProjectHandling::KvProjectDataLock::getAccessWithoutLocking(AccessType::Read);
    // Written beside the old file and renamed over it: a failure keeps the old settings.
    KV::Data::KvProjectDataSerializer(KV::Util::KvFile::pathOf(file), DocumentClassVersion)
        .saveApplicationSettings(access.getApplicationSettings());
}

// Raises when the file is missing or cannot be read, so the caller can go on with other settings;
// success returns normally.
void KvProjectFileHandler::readApplicationSettingsFile()
{
    using KV::ErrorHandling::CatchData;
    using KV::ErrorHandling::KvErrorData_Base;
    const juce::File file = getApplicationSettingsFile();
    const bool present = file != juce::File() && file.existsAsFile();
    // Neither a missing nor an unreadable file is announced to the user; both are logged.
    KV::ErrorHandling::KvConditionVerifier<ErrorCode::Project::ReadingDefaultProjectFailed> verifier;
    // Clears only the notification bit and must come before verify, which raises the report.
    verifier.getErrorData()->getFlags() &= ~static_cast<std::uint32_t>(KvErrorData_Base::PostNotifications);
    if (!verifier.verify(KV_SOURCE_LOCATION, present))
    {
        verifier.throwError();
        // Reached only if throwError returns; a missing file must not go on to the read below.
        throw KV::ErrorHandling::KvError(std::string(), verifier.getErrorData());
    }

    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION,
        [&file]
        {
            // Declared before the lock, so it is destroyed after it: the lock is released first.
            const KV::Data::KvNotificationChangeInfo change_info(
                KV::Data::KvNotificationAction::ProjectData_ReadApplicationSettings);
            KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::AccessWrite,
                                                        KV_SOURCE_LOCATION);
            // The document is read into a fresh record first: a broken file
            // leaves the settings as they were.
            KV::Data::KvProjectDataSerializer(KV::Util::KvFile::pathOf(file), DocumentClassVersion)
                .loadApplicationSettings(lock.getAccess().getApplicationSettings());
            // Posted only when the load has succeeded, so listeners are not told of a change after
            // a failed read.
            KV::Data::SettingsMessages::postSettingsChanged<KV::Messaging::KvMessageId::ApplicationSettingsChanged>();
        },
        [](CatchData& catch_data)
        {
            // An exception may arrive without error data, so the pointer is tested first.
            if (catch_data.m_error_data)
                catch_data.m_error_data->getFlags() &=
                    ~static_cast<std::uint32_t>(KvErrorData_Base::PostNotifications);
            // The failure is only kept quiet, not swallowed: the caller still gets the exception.
            catch_data.setRethrow();
        },
        KV::ErrorHandling::defaultFinallyData);
}
