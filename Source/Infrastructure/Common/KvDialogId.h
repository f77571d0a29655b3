#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::UI
{
// The dialogs that other code can close with the message CloseDialog.
#define KV_DIALOG_ID_LIST(X)                                                                         \
    X(SavePreset, 0) X(Preset, 1) X(AnalysisSettings, 2) X(ApplicationSettings, 3) X(ProjectInfo, 4) \
    X(Export, 5) X(LayoutSettings, 6) X(WebBrowser, 7) X(DebugSettings, 8) X(About, 9)
KV_ENUM_CLASS(KvDialogId, std::int32_t, KV_DIALOG_ID_LIST)
#undef KV_DIALOG_ID_LIST
} // namespace KV::UI
