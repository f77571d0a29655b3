#pragma once

#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"

namespace KV::Test
{
// Ends the application-wide inhibitions a failed test left open, so the next
// test starts with notifications on.
inline void endApplicationWideInhibitions()
{
    using KV::Data::KvProjectDataChangePropagationInhibitor;
    while (KvProjectDataChangePropagationInhibitor::getApplicationWideInhibitionCount() > 0)
        KvProjectDataChangePropagationInhibitor::enableChangePropagationAgain(KV::Data::InhibitionType::ApplicationWide);
}
} // namespace KV::Test
