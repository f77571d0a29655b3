#include "Components/FileHandlers/Reports/KvReportFileWriter.h"

#include "Components/FileHandlers/KvBinaryFormatCheck.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Logging/KvLog.h"

namespace KV::FileHandling
{
using KV::ErrorHandling::ErrorCode::File::Open;
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;

void KvReportFileWriter::write(const juce::File& file, const TextBuilder& build_text)
{
    const std::string path = file.getFullPathName().toStdString();
    // The export creates the folder first; a missing one is an error, not
    // something to create here.
    kvCheckFileFormat<Open>(file.getParentDirectory().isDirectory() && !file.isDirectory(), KV_SOURCE_LOCATION, path);

    juce::String text;
    if (KV::ProjectHandling::accessFits(KvProjectDataLock::getThreadAccessType(), AccessType::Read))
    {
        // The caller holds the data already; a second lock would be refused.
        text = build_text();
    }
    else
    {
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        if (!lock.tryLock(AccessType::Read))
        {
            KV_LOG(Warning, FileHandling, "Report not written, the project data is being changed: " << path);
            KvSafeFileWriter::raiseWriteError(file, KV_SOURCE_LOCATION);
        }
        text = build_text();
    }
    KvSafeFileWriter::writeFile(file, text.toStdString());
}
} // namespace KV::FileHandling
