/*
 * Turns the construction of a record into calls on the item group handler. Each BEGIN or END macro
 * declares a data member with a default initialiser; C++ builds members in the order of their
 * declaration, so the begin member calls the handler before the first value exists and the end
 * member after the last. The marker types differ only in the handler method given as template
 * argument and in whether a base group goes along. They have no destructor of their own, so
 * destroying a record makes no call.
 */
#pragma once

#include "Components/ProjectData/Typewrapper/ItemGroupLocationInfo.h"
#include "Components/ProjectData/Typewrapper/ItemGroupLocationInfo2.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataItemGroupHandler.h"

// The begin and end markers of a data record. A record declares the begin
// marker as its first member and the end marker as its last, so every value
// and nested record is built between the two and lands in the record's item
// group. Copies of a record run the markers again; assignment does nothing.
//
//   class KvLatheSettings {
//       KV_DATA_CLASS_BEGIN(ProjectLatheSettings);
//       KvProjectDataType<bool> ...;
//       KV_DATA_CLASS_END(ProjectLatheSettings);
//   };

namespace KV::Data
{
namespace Detail
{
// The handler method is a template argument, so begin and end are distinct types that share this
// code and store no pointer.
template <void (KvProjectDataItemGroupHandler::*Call)(const ItemGroupLocationInfo&)>
class KvDataClassMarker
{
public:
    KvDataClassMarker(ItemGroupId group, KvSourceLocationInfo location) : m_info(group, std::move(location))
    {
        (KvProjectDataItemGroupHandler::getInstance().*Call)(m_info);
    }
    // Also runs when a record's marker is moved, as the declared copy constructor leaves no
    // implicit move. The call passes the source's group and location, not the place of the copy.
    KvDataClassMarker(const KvDataClassMarker& other) : m_info(other.m_info)
    {
        (KvProjectDataItemGroupHandler::getInstance().*Call)(m_info);
    }
    // Both records are already built here, so no group is opened or closed, and the target keeps
    // its own m_info.
    KvDataClassMarker& operator=(const KvDataClassMarker&) { return *this; }

private:
    ItemGroupLocationInfo m_info;
};

template <void (KvProjectDataItemGroupHandler::*Call)(const ItemGroupLocationInfo2&)>
class KvDataSubClassMarker
{
public:
    KvDataSubClassMarker(ItemGroupId base_group, ItemGroupId group, KvSourceLocationInfo location)
        : m_info(base_group, group, std::move(location))
    {
        (KvProjectDataItemGroupHandler::getInstance().*Call)(m_info);
    }
    KvDataSubClassMarker(const KvDataSubClassMarker& other) : m_info(other.m_info)
    {
        (KvProjectDataItemGroupHandler::getInstance().*Call)(m_info);
    }
    KvDataSubClassMarker& operator=(const KvDataSubClassMarker&) { return *this; }

private:
    ItemGroupLocationInfo2 m_info;
};
} // namespace Detail

using dataClassBegin = Detail::KvDataClassMarker<&KvProjectDataItemGroupHandler::dataClassBegin>;
using dataClassEnd = Detail::KvDataClassMarker<&KvProjectDataItemGroupHandler::dataClassEnd>;
using dataBaseClassBegin = Detail::KvDataClassMarker<&KvProjectDataItemGroupHandler::dataBaseClassBegin>;
using dataBaseClassEnd = Detail::KvDataClassMarker<&KvProjectDataItemGroupHandler::dataBaseClassEnd>;
using dataSubClassBegin = Detail::KvDataSubClassMarker<&KvProjectDataItemGroupHandler::dataSubClassBegin>;
using dataSubClassEnd = Detail::KvDataSubClassMarker<&KvProjectDataItemGroupHandler::dataSubClassEnd>;
} // namespace KV::Data

// __FILE__ and __LINE__ are replaced where the outermost macro is used, so the location names the
// record's declaration, not this header.
#define KV_DATA_MARKER_LOCATION ::KvSourceLocationInfo(__FILE__, __LINE__, "NotInFunction")

#define KV_DATA_CLASS_BEGIN(group)                                                                   \
    ::KV::Data::dataClassBegin m_kv_data_class_begin{::KV::Data::ItemGroupId::group, KV_DATA_MARKER_LOCATION}
#define KV_DATA_CLASS_END(group)                                                                     \
    ::KV::Data::dataClassEnd m_kv_data_class_end{::KV::Data::ItemGroupId::group, KV_DATA_MARKER_LOCATION}
#define KV_DATA_BASE_CLASS_BEGIN(group)                                                              \
    ::KV::Data::dataBaseClassBegin m_kv_data_base_class_begin{::KV::Data::ItemGroupId::group,         \
                                                              KV_DATA_MARKER_LOCATION}
#define KV_DATA_BASE_CLASS_END(group)                                                                \
    ::KV::Data::dataBaseClassEnd m_kv_data_base_class_end{::KV::Data::ItemGroupId::group, KV_DATA_MARKER_LOCATION}
// C++ builds the base class part before the derived class's members, so the base record's begin
// and end markers have both run by the time this one calls the handler.
#define KV_DATA_SUB_CLASS_BEGIN(base_group, group)                                                   \
    ::KV::Data::dataSubClassBegin m_kv_data_sub_class_begin{                                          \
        ::KV::Data::ItemGroupId::base_group, ::KV::Data::ItemGroupId::group, KV_DATA_MARKER_LOCATION}
#define KV_DATA_SUB_CLASS_END(base_group, group)                                                     \
    ::KV::Data::dataSubClassEnd m_kv_data_sub_class_end{::KV::Data::ItemGroupId::base_group,          \
                                                        ::KV::Data::ItemGroupId::group, KV_DATA_MARKER_LOCATION}
