#pragma once

#include <JuceHeader.h>

#include <string>

#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"
#include "Utilities/KvUuid.h"

namespace KV::Data
{
// What identifies and describes the project: its uuid, title, number,
// artist, client, comments and the preset its settings came from. The
// project information dialog edits the values directly and announces the
// change itself; whole-record changes go through assignFrom.
class KvProjectMetadata
{
public:
    // New random ids and the translated default title (which is reported as
    // an assignment). Needs the text translation service.
    KvProjectMetadata();
    KvProjectMetadata(const KvProjectMetadata& other) = default;
    KvProjectMetadata& operator=(const KvProjectMetadata& other) = default;
    ~KvProjectMetadata() = default;

    juce::String getTitle() const;

    // Takes all eight values of `other` as one ProjectMetadata group change
    // and, unless silent, posts ProjectMetadataChanged once.
    void assignFrom(const KvProjectMetadata& other, bool silent);

private:
    KV_DATA_CLASS_BEGIN(ProjectMetadata);

public:
    KvProjectDataType<KV::Util::KvUuid> m_project_id{ItemId::ProjectId, KV::Util::KvUuid()};
    KvProjectDataType<std::string> m_project_title{ItemId::ProjectTitle, std::string()};
    KvProjectDataType<std::string> m_project_number{ItemId::ProjectNumber, std::string()};
    KvProjectDataType<std::string> m_project_artist{ItemId::ProjectArtist, std::string()};
    KvProjectDataType<std::string> m_project_client{ItemId::ProjectClient, std::string()};
    KvProjectDataType<std::string> m_project_comments{ItemId::ProjectComments, std::string()};
    KvProjectDataType<std::string> m_project_preset_title{ItemId::ProjectPresetTitle, std::string()};
    KvProjectDataType<KV::Util::KvUuid> m_project_preset_id{ItemId::ProjectPresetId, KV::Util::KvUuid()};

private:
    KV_DATA_CLASS_END(ProjectMetadata);
};
} // namespace KV::Data
