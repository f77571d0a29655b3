#pragma once

#include <JuceHeader.h>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// What a track's master file is read for, and the label of the side that
// holds the track: a master file refused then is told to the user by the
// track and the side, with what did not happen, never by its internal name.
struct KvMasterFileRead
{
#define KV_MASTER_FILE_PURPOSE_LIST(X) X(Open, 0) X(Show, 1) X(Export, 2) X(Layout, 3)
    KV_MEMBER_ENUM_CLASS(Purpose, int, KV_MASTER_FILE_PURPOSE_LIST)
#undef KV_MASTER_FILE_PURPOSE_LIST

    Purpose purpose;
    juce::String side;
};
} // namespace KV::Data
