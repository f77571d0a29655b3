#pragma once

#include "Components/ProjectData/Typewrapper/ItemId.h"
#include "Components/ProjectData/Typewrapper/OrliskChangeTypes.h"

namespace KV::Data
{
// What every KvProjectDataType does outside its template: join the item
// group of the record being built, and report a change through a reporter.
// Returns whether a record is being built, i.e. the value is a record member.
bool addProjectDataItemToCurrentGroup(ItemId item_id);

// A record member written while another thread holds the project-data write
// lock and the calling thread holds no fitting lock itself is a race on
// shared data: reported as a failed check. Values outside records (local
// values of dialogs and controls) and writes while nobody writes under the
// lock are not checked, since a value cannot tell a shared record from a
// private copy.
void checkProjectDataWriteAccess(ItemId item_id);
void reportProjectDataItemChange(ItemId item_id, Orlisk::Typewrapper::ChangeOptions options,
                                 Orlisk::Typewrapper::ChangeSource source);
} // namespace KV::Data
