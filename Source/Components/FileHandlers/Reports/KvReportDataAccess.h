#pragma once

#include <JuceHeader.h>

#include <functional>

#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"

namespace KV::FileHandling
{
// Read access to the project data for one section of a report, never
// waiting for the lock: when the calling thread already holds the
// project-data lock (a report's write holds it for the whole page) the
// section reads under that lock; otherwise it tries to take read access and
// builds nothing when a writer holds the data.
//
//   return KvReportDataAccess::build([&](const KvProjectDataAccess& access) { return ...; });
class KvReportDataAccess
{
public:
    using SectionBuilder = std::function<juce::String(const KV::ProjectHandling::KvProjectDataAccess&)>;

    // The builder's text, or the empty text when read access was refused.
    static juce::String build(const SectionBuilder& builder);
};
} // namespace KV::FileHandling
