#include <cereal/archives/json.hpp>

#include "Components/Presets/detail/KvPresetSerializer.h"

#include <sstream>
#include <stdexcept>

#include "Components/ProjectData/Serialization/KvJsonDocumentText.h"
#include "Components/ProjectData/Serialization/KvJsonNumberGuard.h"
#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/KvFile.h"
#include "Utilities/KvUtf8Text.h"

namespace KV::Preset
{
namespace
{
using KV::ErrorHandling::CatchData;
using KV::ErrorHandling::FinallyInvocationData;
using KV::ErrorHandling::KvTryCatchWrapper;

// Runs the body in the wrapper. A failure gives Failed; its record is only
// registered when `register_error` (the caller reports failed saves and
// loads itself). The exception's text goes to `failure_text`.
FileStatus runWrapped(const KvSourceLocationInfo& location, bool register_error, std::string& failure_text,
                      const std::function<void()>& body)
{
    // Shared by reference with the error handler below, so it stays Ok unless that handler runs.
    FileStatus status = FileStatus::Ok;
    KvTryCatchWrapper::tryCatchFinally(
        location,
        [&body, &failure_text]()
        {
            // The text is taken here and the exception passed on, so the wrapper still sees the
            // failure. An exception not derived from std::exception leaves failure_text unchanged.
            try
            {
                body();
            }
            catch (const std::exception& error)
            {
                failure_text = error.what();
                throw;
            }
        },
        [&status, register_error](CatchData& catch_data)
        {
            status = FileStatus::Failed;
            if (!register_error)
                catch_data.clearSetError();
        },
        FinallyInvocationData());
    return status;
}

// The checks a document passes beyond its form: a descriptor, a name and an
// id. A position below 0 is left to the container, which places the preset.
void checkDescriptor(const KvPresetItem& item)
{
    const auto preset = item.getPresetPtr();
    // Has to come first: the checks below and both load methods use the preset pointer without
    // testing it again.
    if (!preset)
        throw std::runtime_error("The preset document holds no preset.");
    if (preset->getName().empty())
        throw std::runtime_error("The preset has no name.");
    if (preset->getId().isNull())
        throw std::runtime_error("The preset has the null id.");
    // A description of exactly MaxDescriptionSize still passes.
    if (preset->getDescription().size() > KvPreset::MaxDescriptionSize)
        throw std::runtime_error("The preset description is too long.");
}

// Fills the item from document text or throws. The item may be partly filled when it throws, which
// is why the callers pass a local one.
void readDocument(const std::string& text, KvPresetItem& item)
{
    // Runs ahead of the parser, so a text refused for its nesting never reaches cereal.
    if (const std::string refusal = KV::Data::KvJsonDocumentText::checkNesting(text); !refusal.empty())
        throw std::runtime_error(refusal);
    // The archive reads the text returned by the number guard, not the original one.
    std::istringstream stream(KV::Data::KvJsonNumberGuard::rewrite(text));
    cereal::JSONInputArchive archive(stream);
    archive(cereal::make_nvp("preset", item));
    checkDescriptor(item);
}
} // namespace

std::string KvPresetSerializer::toDocument(KvPresetItem& item)
{
    std::ostringstream stream;
    {
        // The inner scope matters: cereal writes the closing brace in the archive's destructor, so
        // reading the stream before the scope ends would give incomplete JSON.
        cereal::JSONOutputArchive archive(
            stream, cereal::JSONOutputArchive::Options(324, cereal::JSONOutputArchive::Options::IndentChar::space, 4));
        archive(cereal::make_nvp("preset", item));
    }
    return stream.str();
}

std::string KvPresetSerializer::getPresetFileExtension()
{
    // The value is appended to a path as it stands, so it has to bring its own dot.
    const auto* item = KV::Config::findConfigItem<3>();
    return item != nullptr ? item->get() : std::string(".preset");
}

bool KvPresetSerializer::isIdText(const juce::String& text)
{
    // Both tests are needed: containsOnly is also true for an empty text, and the length alone
    // would admit upper-case digits or separators.
    return text.length() == 32 && text.containsOnly("0123456789abcdef");
}

FileStatus KvPresetSerializer::saveUserPreset(const KvPresetItem::Ptr item) const
{
    std::string failure_text;
    std::string file_name;
    // Stores the path in the item as a side effect, so the item keeps it even when the write below
    // fails. Unlike the write, a failure here is registered as an error.
    FileStatus status = getFilename(item, file_name);
    if (status != FileStatus::Ok)
        return status;
    status = runWrapped(KV_SOURCE_LOCATION, false, failure_text,
                        [&item, &file_name]()
                        {
                            // The document is complete before the writer starts, so an exception
                            // while serializing leaves the disk untouched.
                            const std::string document = toDocument(*item);
                            KvSafeFileWriter::writeFile(juce::File(KV::Util::KvUtf8Text::toText(file_name)), document);
                        });
    return status;
}

FileStatus KvPresetSerializer::loadUserPreset(juce::File file, KvPresetItem::Ptr& item) const
{
    std::string failure_text;
    return loadUserPreset(std::move(file), item, failure_text);
}

FileStatus KvPresetSerializer::loadUserPreset(juce::File file, KvPresetItem::Ptr& item, std::string& failure_text) const
{
    return runWrapped(KV_SOURCE_LOCATION, false, failure_text,
                      [&file, &item]()
                      {
                          KvPresetItem local;
                          const std::string path = file.getFullPathName().toStdString();
                          std::string text;
                          // An empty refusal means the text was read; anything else becomes part
                          // of the failure text.
                          if (const std::string refusal = KV::Data::KvJsonDocumentText::read(path, text);
                              !refusal.empty())
                              throw std::runtime_error("The preset file: " + refusal);
                          readDocument(text, local);
                          // A preset file renamed to "backup.preset" is refused here, since its id
                          // text is 32 digits and not "backup". The pointer is known to be set, as
                          // readDocument has checked it.
                          if (local.getPresetPtr()->getId().toString() != file.getFileNameWithoutExtension())
                              throw std::runtime_error("The preset id does not match the file name.");

                          auto loaded = std::make_shared<KvPresetItem>(local);
                          loaded->getPresetPtr()->setFactoryPreset(false);
                          // With the path stored, getFilename returns it unchanged and a later
                          // save goes back to the same file.
                          loaded->setFilename(path);
                          // Comes last, so a throw in any step above leaves the caller's item
                          // alone.
                          item = std::move(loaded);
                      });
}

FileStatus KvPresetSerializer::loadFactoryPresetFromBinaryData(juce::String text, KvPresetItem::Ptr& item) const
{
    std::string failure_text;
    return loadFactoryPresetFromBinaryData(std::move(text), item, failure_text);
}

FileStatus KvPresetSerializer::loadFactoryPresetFromBinaryData(juce::String text, KvPresetItem::Ptr& item,
                                                               std::string& failure_text) const
{
    return runWrapped(KV_SOURCE_LOCATION, false, failure_text,
                      [&text, &item]()
                      {
                          KvPresetItem local;
                          // The same checks as for a user file, but without comparing the id to a
                          // file name, as there is no file.
                          readDocument(text.toStdString(), local);

                          auto loaded = std::make_shared<KvPresetItem>(local);
                          loaded->getPresetPtr()->setFactoryPreset(true);
                          // This text is not empty, so getFilename returns it as it is and forms
                          // no path for the item.
                          loaded->setFilename(FactoryFileName);
                          item = std::move(loaded);
                      });
}

FileStatus KvPresetSerializer::getFilename(KvPresetItem::Ptr item, std::string& filename_full_path)
{
    std::string failure_text;
    const FileStatus status = runWrapped(
        KV_SOURCE_LOCATION, true, failure_text,
        [&item, &filename_full_path]()
        {
            // A stored name wins over the id and the preset name, so renaming a preset does not
            // move its file.
            if (!item->getFilename().empty())
            {
                filename_full_path = item->getFilename();
                return;
            }
            const auto preset = item->getPresetPtr();
            juce::File file;
            if (preset->getPresetType() == PresetType::User)
            {
                const juce::String id_text = preset->getId().toString();
                // Checked before the id becomes part of a path, because a text with separators
                // could lead out of the presets folder.
                if (!isIdText(id_text))
                    throw std::runtime_error("A preset id is not a valid file name.");
                file = KV::Util::KvFile::getApplicationPath(KV::Util::KvFile::ApplicationPathType::UserPresets)
                           .getChildFile(id_text);
            }
            else
            {
                // Any type other than User is filed by name. JUCE drops characters that file names
                // may not hold, so "A/B" becomes "AB".
                const juce::String name =
                    juce::File::createLegalFileName(KV::Util::KvUtf8Text::toText(preset->getName()));
                file = KV::Util::KvFile::getApplicationPath(KV::Util::KvFile::ApplicationPathType::FactoryPresets)
                           .getChildFile(name);
            }
            // The extension is joined as text: 32 id digits and ".preset" give a file name of 39
            // characters.
            filename_full_path = file.getFullPathName().toStdString() + getPresetFileExtension();
            item->setFilename(filename_full_path);
        });
    KV_POSTCONDITION(filename_full_path.size() > 0);
    return status;
}
} // namespace KV::Preset
