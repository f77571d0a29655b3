/*
 * Provides the common ground of the report tests: a project that can be filled in a few calls, and
 * a helper that keeps the project data locked from another thread. KvReportTestFixture writes
 * values straight into the data objects that the writers read, and holds the export settings
 * passed to the issue writers. KvWriteLockHolder runs a thread that takes the write lock, reports
 * this through a condition variable and then sleeps until it is released. A test has to ask
 * isHeld() before it relies on the lock.
 */
#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "Components/ProjectData/ApplicationSettings/KvExportIssueSettings.h"
#include "Components/ProjectData/Issues/KvIssue.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Source/Components/FileHandlers/KvFileHandlersTestSupport.h"
#include "Source/Components/ProjectData/KvProjectDataTestSupport.h"
#include "Support/KvBoundedThread.h"

namespace KV::Test
{
// Holds the project-data write lock on a thread of its own from construction
// until release() or destruction, as a groove run does while reports are
// asked for.
class KvWriteLockHolder
{
public:
    KvWriteLockHolder()
        : m_thread(
              [this]
              {
                  using namespace KV::ProjectHandling;
                  // Taken before m_mutex, so while this thread waits for the project data the
                  // constructor can still use the mutex and run into its time limit. At the end
                  // the guard goes first and the project lock last.
                  KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
                  std::unique_lock guard(m_mutex);
                  m_held = true;
                  m_condition.notify_all();
                  // Never let go by itself: the code under test would take the lock.
                  m_condition.wait(guard, [this] { return m_release; });
              })
    {
        std::unique_lock guard(m_mutex);
        // After 30 seconds without the lock the constructor returns all the same, with m_held
        // still false, so a blocked lock shows as a failed check instead of a hanging test.
        m_condition.wait_for(guard, std::chrono::seconds(30), [this] { return m_held; });
    }
    ~KvWriteLockHolder() { release(); }

    KvWriteLockHolder(const KvWriteLockHolder&) = delete;
    KvWriteLockHolder& operator=(const KvWriteLockHolder&) = delete;

    // Tells whether the lock was obtained. The flag is not cleared by release(), so it says
    // nothing about the time after that.
    bool isHeld()
    {
        std::lock_guard guard(m_mutex);
        return m_held;
    }
    // May be called more than once; the destructor calls it again after an explicit release.
    void release()
    {
        {
            std::lock_guard guard(m_mutex);
            m_release = true;
        }
        // Notified after the mutex is free, so the woken thread does not have to wait for it at
        // once.
        m_condition.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_held = false;
    bool m_release = false;
    // Declared last on purpose: the thread starts in the initialiser list and uses the mutex,
    // condition and flags, which must exist by then. Members are destroyed in reverse order, so it
    // also goes first.
    KvBoundedThread m_thread;
};

// A project for the reports: the services of a running application, the
// sample rate 48000 Hz, and helpers that fill metadata, settings, tracks and
// issues. Settings are stored directly, without the range checks of the
// dialogs, so any value can be shown.
class KvReportTestFixture : public KvProjectDataTestFixture
{
protected:
    // Also serves the tests as one second when they give sample positions.
    static constexpr int rate = 48000;

    KvReportTestFixture() { KV::Audio::KvSampleRateHandler::setSampleRate(rate); }
    // The limit is static and would carry over into the next test; lifting it here also covers a
    // test that an assertion ended early.
    ~KvReportTestFixture() override { KvSafeFileWriter::setWriteLimitForTesting(-1); }

    KV::Data::KvProjectData& project() { return m_handler.getProjectData(); }
    KV::Data::KvProjectMetadata& metadata() { return project().getMetadataRef(); }
    KV::Data::KvProjectSettings& settings() { return m_handler.getProjectSettings(); }
    KV::Data::KvLayoutSettings& layout() { return settings().m_layout_settings; }
    KV::Data::KvApplicationSettings& applicationSettings() { return m_handler.getApplicationSettings(); }

    // Item and value types are deduced separately, so a value only has to be assignable to what
    // the item holds.
    template <class Item, class Value>
    static void store(Item& item, const Value& value)
    {
        item.getValueRef() = value;
    }
    // Wraps the number in its unit first, because the units library does not turn a bare number
    // into a length by itself.
    static void storeMm(KV::Data::KvProjectDataType<units::length::millimeter_t, Orlisk::Typewrapper::Unit,
                                                    Orlisk::Typewrapper::ValueRange>& item,
                        double millimetres)
    {
        item.getValueRef() = units::length::millimeter_t(millimetres);
    }

    // Arguments left out are stored as empty texts, so a second call also clears what an earlier
    // one had set.
    void setMetadata(const std::string& title, const std::string& number = {}, const std::string& artist = {},
                     const std::string& client = {}, const std::string& comments = {})
    {
        store(metadata().m_project_title, title);
        store(metadata().m_project_number, number);
        store(metadata().m_project_artist, artist);
        store(metadata().m_project_client, client);
        store(metadata().m_project_comments, comments);
    }
    void setStudio(const std::string& studio) { store(applicationSettings().m_general_settings.m_studio_info, studio); }
    void setMetric(bool metric)
    {
        store(applicationSettings().m_general_settings.m_display_units,
              metric ? KV::Data::KvDisplayUnits::Metric : KV::Data::KvDisplayUnits::Imperial);
    }

    // A track of the given length; no audio is read.
    static KV::Data::KvTrack track(const juce::String& title, int samples)
    {
        // The Uuid makes the first argument differ for every track, even when titles are equal.
        // The track runs from sample 0, so the sample count is also its end.
        return KV::Data::KvTrack("master_" + juce::Uuid().toString(), title, 0, samples);
    }

    // An issue of the analysis as the groove run stores it.
    static KV::Data::KvIssue issue(KV::Data::KvAnalysisParameter parameter, KV::Data::KvIssueLevel level, int start,
                                   int stop, double peak, double weight = 0.0)
    {
        // Start and stop are sample positions, not a start and a length. The peak is a plain
        // number in the unit of its parameter: millimetres for lengths, cm/s for velocity.
        KV::Data::KvIssue made;
        store(made.m_parameter, parameter);
        store(made.m_level, level);
        store(made.m_start_sample, start);
        store(made.m_stop_sample, stop);
        store(made.m_peak_value, peak);
        store(made.m_weight, weight);
        return made;
    }
    static void addIssue(KV::Data::KvSide& side, const KV::Data::KvIssue& made)
    {
        // Filed under the issue's own parameter and appended without sorting, so the stored order
        // is the order of the calls.
        side.getIssueContainerRef().getIssuesRef()[made.m_parameter.get()].push_back(made);
    }

    // The order is width, depth, land, velocity, which differs from the order of the sections on
    // the page. All are plain doubles, so a mix-up would compile.
    void setThresholds(double width_mm, double depth_mm, double land_mm, double velocity_cm_s)
    {
        auto& analysis = settings().m_analysis_settings;
        storeMm(analysis.m_groove_width_warning_threshold, width_mm);
        storeMm(analysis.m_groove_depth_warning_threshold, depth_mm);
        storeMm(analysis.m_land_width_warning_threshold, land_mm);
        store(analysis.m_stylus_velocity_warning_threshold, units::velocity::centimeters_per_second_t(velocity_cm_s));
    }

    // Reads the raw bytes without converting line ends or encoding, so byte comparisons see
    // exactly what was written. The size is passed along, so a zero byte does not cut the text.
    static std::string readBytes(const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData(block);
        return std::string(static_cast<const char*>(block.getData()), block.getSize());
    }

    // Starts with the default settings. GoogleTest makes a new fixture object for every test, so
    // changes to it stay within one test.
    KV::Data::KvExportIssueSettings m_export;
};
} // namespace KV::Test
