#pragma once

#include <functional>

#include "Components/ProjectData/ApplicationSettings/KvDisplayUnits.h"

namespace KV::Data
{
// Where the unit-dependent settings records read the application's display
// units when they are told that DisplayUnits changed. The owner of the
// application settings installs a reader that copies the record under the
// project-data access its caller already holds; without one the records
// keep to metric.
class KvDisplayUnitsSource
{
public:
    using Reader = std::function<KvDisplayUnits()>;

    // Replaces the reader; an empty one removes it. Returns the previous one.
    static Reader setReader(Reader reader);

    // The installed reader's answer, Metric when none is installed.
    static KvDisplayUnits getDisplayUnits();
    static bool isMetric() { return getDisplayUnits() == KvDisplayUnits::Metric; }
};
} // namespace KV::Data
