#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::UI
{
// The application's menu bar. So far it holds the identifiers of its top-level
// menus; a menu's title is the text of "TextIdEnumKvMenuBarItem" + the name.
// Debug is never shown; Apple has no title.
class KvMenuBar
{
public:
#define KV_MENU_BAR_ITEM_LIST(X) X(File, 0) X(Edit, 1) X(Transport, 2) X(View, 3) X(Help, 4) X(Debug, 5) X(Apple, 6)
    KV_MEMBER_ENUM_CLASS(KvMenuBarItem, std::int32_t, KV_MENU_BAR_ITEM_LIST)
#undef KV_MENU_BAR_ITEM_LIST
};
} // namespace KV::UI
