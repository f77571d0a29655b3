#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KV::Data
{
class KvApplicationSettings;
class KvProjectMetadata;
class KvProjectSettings;
class KvSide;

// Writes and reads one of the JSON documents of a project bundle or the
// application settings file. Made for one file and one operation.
//
// A save writes the whole document through the safe file writer: a failed
// write raises File::Write and leaves the previous file intact. A load first
// reads the whole document into fresh records; the given record is changed
// only when that succeeded, so a malformed or refused document leaves it as
// it was. Every refused document raises Project::ParsingFailed naming the
// file, the reason as additional text: text that is no JSON object (a
// missing or cut-short file, a number not finite or beyond a double), a
// member missing or of the wrong type, values the project cannot hold, and
// files no parser is given (larger than a document, with a zero byte,
// nested too deep). No exception of the archive leaves a load. The user is
// told text that is no JSON as such, any other refusal with its reason: the
// place (side and track as the user knows them), the value and what is
// allowed. A setting's name the setting does not offer is not a refusal: the
// setting keeps its value, and the value is noted as replaced.
class KvProjectDataSerializer
{
public:
    // The file's full path (UTF-8) and the class version (200 from every
    // caller). A document that is part of a file the user opened (a bundle
    // unpacked into a working folder) is refused naming that file
    // (`shown_as`, UTF-8), its own name leading the reason.
    KvProjectDataSerializer(std::string file_name, std::int32_t class_version, std::string shown_as = {});

    void saveApplicationSettings(KvApplicationSettings& settings);
    // Posts nothing; reports what changed through the records' values.
    void loadApplicationSettings(KvApplicationSettings& settings);

    void saveProjectSettings(KvProjectSettings& settings);
    void loadProjectSettings(KvProjectSettings& settings);

    // The project's side list. Loading refuses an empty list, more sides than
    // the project may hold, track ranges that do not fit, more audio than a
    // load may hold in memory and master file names that are no plain file
    // name; then it reads every track's audio.
    // The list is replaced only when all of that succeeded.
    void saveSides(std::vector<KvSide>& sides);
    void loadSides(std::vector<KvSide>& sides);

    // The metadata and the project sample rate. Loading refuses a rate that
    // is not supported and answers the document's rate (-1: "no rate", the
    // current rate stays). It does not set the rate: the caller does, once
    // the whole project has loaded.
    void saveMetadata(KvProjectMetadata& metadata);
    double loadMetadata(KvProjectMetadata& metadata);

private:
    std::string m_file_name;
    std::string m_shown_as;
    [[maybe_unused]] std::int32_t m_class_version;
};
} // namespace KV::Data
