#pragma once

#include <functional>

#include "Components/ProjectData/ApplicationSettings/KvDisplayUnits.h"

namespace KV::Data
{
// Where the unit-dependent settings records read the application's display
// units when they are told that DisplayUnits changed. An installed reader
// answers first; else the registered project handler's application settings
// (read through the project-data access of the lock the caller holds); with
// neither the records keep to metric.
class KvDisplayUnitsSource
{
public:
    using Reader = std::function<KvDisplayUnits()>;

    // Replaces the reader; an empty one removes it. Returns the previous one.
    static Reader setReader(Reader reader);

    // The installed reader's answer, else the project handler's application
    // settings, else Metric.
    static KvDisplayUnits getDisplayUnits();
    static bool isMetric() { return getDisplayUnits() == KvDisplayUnits::Metric; }
};
} // namespace KV::Data
