#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace KV::Util
{
// A named list of steady-clock time points, each with a label, and a report
// of the time between them.
class KvTimeMeasurement
{
public:
    using Clock = std::chrono::steady_clock;

    // Takes the first point, labelled "Start".
    explicit KvTimeMeasurement(std::string name);
    // The same with a known first point.
    KvTimeMeasurement(std::string name, Clock::time_point start);

    void addTimestamp(std::string label);
    // Adds a known point; a point at the same time as an earlier one keeps the earlier label.
    void addTimestamp(std::string label, Clock::time_point when);

    // The report as logTimestamps writes it: one line per point, then the total.
    std::vector<std::string> formatTimestamps() const;
    // Writes the report at level Debug in module Clock as one block.
    void logTimestamps() const;

    const std::string& getName() const noexcept { return m_name; }

private:
    std::string m_name;
    std::vector<Clock::time_point> m_points;
    std::map<Clock::time_point, std::string> m_labels;
};
} // namespace KV::Util
