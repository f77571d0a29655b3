#pragma once

#include <cstdint>
#include <string>

#include "Utilities/KvEnumNames.h"

namespace KV::Util
{
// How far the build is from a release; the enumerator names are the texts.
#define KV_DEVELOPMENT_STAGE_LIST(X)                                                                 \
    X(Unknown, 0) X(PreAlpha, 1) X(Alpha, 2) X(Beta, 3) X(RC1, 4) X(RC2, 5) X(RC3, 6) X(RC4, 7) X(Release, 8)
KV_ENUM_CLASS(DevelopmentStage, std::int32_t, KV_DEVELOPMENT_STAGE_LIST)
#undef KV_DEVELOPMENT_STAGE_LIST

// The stage this build carries.
inline const std::string g_development_stage_text = "Release";
} // namespace KV::Util
