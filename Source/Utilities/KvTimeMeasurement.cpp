/*
 * Collects time points in call order and turns them into a report of the steps between neighbours,
 * each with its share of the whole. Points live in a vector and labels in a map keyed by time, so
 * formatTimestamps() looks each label up by its point. logTimestamps() builds the lines first and
 * then writes them between one pair of KvLogger calls.
 */
#include "Utilities/KvTimeMeasurement.h"

#include <fmt/format.h>

#include "Logging/KvLog.h"
#include "Utilities/FinalAction.h"

namespace KV::Util
{
namespace
{
long long wholeMilliseconds(KvTimeMeasurement::Clock::duration duration)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}
} // namespace

KvTimeMeasurement::KvTimeMeasurement(std::string name) : KvTimeMeasurement(std::move(name), Clock::now()) {}

KvTimeMeasurement::KvTimeMeasurement(std::string name, Clock::time_point start) : m_name(std::move(name))
{
    addTimestamp("Start", start);
}

void KvTimeMeasurement::addTimestamp(std::string label)
{
    addTimestamp(std::move(label), Clock::now());
}

void KvTimeMeasurement::addTimestamp(std::string label, Clock::time_point when)
{
    m_points.push_back(when);
    m_labels.emplace(when, std::move(label));
}

std::vector<std::string> KvTimeMeasurement::formatTimestamps() const
{
    std::vector<std::string> lines;
    if (m_points.empty())
        return lines;

    const long long total = wholeMilliseconds(m_points.back() - m_points.front());
    for (std::size_t i = 0; i < m_points.size(); ++i)
    {
        const long long step = i == 0 ? 0 : wholeMilliseconds(m_points[i] - m_points[i - 1]);
        // Both figures are already cut to whole milliseconds: points at 0, 1.5 and 3 ms give two
        // steps of 1 ms, a total of 3 ms and shares of 33 %. A total of 0 would divide by zero.
        const int share = total == 0 ? 0 : static_cast<int>(100 * step / total);
        const auto label = m_labels.find(m_points[i]);
        lines.push_back(fmt::format("{}, Point: {:<40}{:>6} ms / {:>2} %", m_name,
                                    label == m_labels.end() ? std::string() : label->second, step, share));
    }
    // The total stands in the column of the step times.
    lines.push_back(fmt::format("{}{:<49}{:>6} ms", m_name, ", Duration ", total));
    return lines;
}

void KvTimeMeasurement::logTimestamps() const
{
    const auto lines = formatTimestamps();
    if (lines.empty())
        return;
    KvLogger::beginMultipleLogs();
    // Ends the block also when a log line throws.
    const Orlisk::Lib::Util::FinalAction release([] { KvLogger::endMultipleLogs(); });
    for (const auto& line : lines)
        KV_LOG(Debug, Clock, line);
}
} // namespace KV::Util
