#pragma once

#include <cstdint>

#include "Components/ProjectData/Typewrapper/InhibitionType.h"
#include "Utilities/RaiiBase.h"

namespace KV::Data
{
// Holds change notifications back, for the whole application or for the
// calling thread (a counter of the thread's own); both are counts, so a
// disable is undone only by its own enable, whatever else nests inside. A
// scoped object with start mode 1 inhibits from its construction to its
// destruction.
class KvProjectDataChangePropagationInhibitor : public Orlisk::Lib::Util::RaiiBase
{
public:
    static constexpr std::int32_t StartAtOnce = 1;

    KvProjectDataChangePropagationInhibitor(InhibitionType inhibition_type, std::int32_t start_mode);
    ~KvProjectDataChangePropagationInhibitor() override;

    KvProjectDataChangePropagationInhibitor(const KvProjectDataChangePropagationInhibitor&) = delete;
    KvProjectDataChangePropagationInhibitor& operator=(const KvProjectDataChangePropagationInhibitor&) = delete;

    static void enableChangePropagation(bool enable, InhibitionType inhibition_type);
    static bool isChangePropagationEnabled();
    static void disableChangePropagation(InhibitionType inhibition_type) { enableChangePropagation(false, inhibition_type); }
    static void enableChangePropagationAgain(InhibitionType inhibition_type)
    {
        enableChangePropagation(true, inhibition_type);
    }

    // Open application-wide inhibitions.
    static std::int32_t getApplicationWideInhibitionCount();
    // The calling thread's count of open per-thread inhibitions.
    static std::int32_t getCurrentThreadInhibitionCount();

private:
    InhibitionType m_inhibition_type;
    std::int32_t m_start_mode;
    bool m_inhibiting = false;
};
} // namespace KV::Data
