#pragma once

#include "Components/ProjectData/Typewrapper/ItemId.h"
#include "Components/ProjectData/Typewrapper/OrliskChangeTypes.h"

namespace KV::Data
{
// What every KvProjectDataType does outside its template: join the item
// group of the record being built, and report a change through a reporter.
void addProjectDataItemToCurrentGroup(ItemId item_id);

void reportProjectDataItemChange(ItemId item_id, Orlisk::Typewrapper::ChangeOptions options,
                                 Orlisk::Typewrapper::ChangeSource source);
} // namespace KV::Data
