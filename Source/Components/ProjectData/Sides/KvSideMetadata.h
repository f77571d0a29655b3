#pragma once

#include <string>

#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"

namespace KV::Data
{
// The label, total sample count and used disc capacity of one record side.
// The project record sets the label, the side's track operations keep the
// sample count, the groove layout writes the used capacity.
class KvSideMetadata
{
public:
    KvSideMetadata() = default;
    // Copies every value whole and reports nothing. Declared so that a moved
    // side copies its metadata too.
    KvSideMetadata(const KvSideMetadata& other) = default;
    // Each value goes through its setter and is reported as an assignment.
    KvSideMetadata& operator=(const KvSideMetadata& other) = default;
    ~KvSideMetadata() = default;

private:
    KV_DATA_CLASS_BEGIN(SideMetadata);

public:
    KvProjectDataType<std::string> m_side_label{ItemId::SideLabel, std::string("A")};
    KvProjectDataType<int> m_audio_sample_count{ItemId::AudioSampleCount, 0};
    KvProjectDataType<double> m_used_capacity{ItemId::UsedCapacity, 0.0};

private:
    KV_DATA_CLASS_END(SideMetadata);
};
} // namespace KV::Data
