/*
 * Exercises the access object that a project-data lock hands out: its getters must return the
 * handler's own records, and a check reports when the access kind does not fit the current lock
 * state. Tests obtain an access from a lock object or without locking, then call getters while a
 * recorder or an expectation counts the reports. LockHolder supplies a lock held by a second
 * thread, and ExemptedOwner an access whose check is off. Lock state and the display-units reader
 * are shared by the whole process, so a test must release or restore what it changes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "Components/ProjectData/ApplicationSettings/KvDisplayUnitsSource.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLockControl.h"
#include "Source/Components/ProjectData/KvProjectDataTestSupport.h"
#include "Source/Components/ProjectHandling/Lock/KvLockTestSupport.h"
#include "Support/KvFailedChecks.h"

using namespace KV::ProjectHandling;
using KV::Test::KvExpectedFailedChecks;
using KV::Test::KvFailedCheckRecorder;

namespace
{
// Text of the failing check as it is reported; it must match the checked expression character for
// character.
const char* const type_check = "isLockTypeCorrect()";

class KvProjectDataAccessTest : public KV::Test::KvProjectDataTestFixture
{
};

// Holds a project-data lock on its own thread from start() until release().
class LockHolder
{
public:
    explicit LockHolder(LockFlags flags) : m_flags(flags) {}
    ~LockHolder() { release(); }

    // Returns once the lock is held, so the caller can rely on the lock state at once. Usable once
    // per holder, because a promise gives out its future a single time. It is a separate void
    // method because ASSERT_ macros cannot be used in a constructor.
    void start()
    {
        m_thread = std::make_unique<KV::Test::KvBoundedThread>([this] {
            KvProjectDataLock lock(m_flags, KV_SOURCE_LOCATION);
            m_held.set_value(lock.isLocked());
            // The wait is bounded, so a test that never calls release() does not keep the lock
            // forever. The lock is released by leaving this lambda, on the thread that took it.
            m_release_requested.get_future().wait_for(KV::Test::lock_test_timeout);
        });
        auto held = m_held.get_future();
        ASSERT_EQ(held.wait_for(KV::Test::lock_test_timeout), std::future_status::ready);
        ASSERT_TRUE(held.get());
    }

    void release()
    {
        // Makes a second call harmless: the destructor calls release() again after an explicit
        // call, and setting the promise twice would throw.
        if (!m_thread)
            return;
        // Must come before the thread object is dropped; otherwise the thread would hold the lock
        // until its time-out.
        m_release_requested.set_value();
        m_thread.reset();
    }

private:
    LockFlags m_flags;
    std::promise<bool> m_held;
    std::promise<void> m_release_requested;
    std::unique_ptr<KV::Test::KvBoundedThread> m_thread;
};

// A lock made in a member function of a class the lock control exempts.
struct ExemptedOwner
{
    // Registers the class part of the name, KV::Test::ExemptedOwner. The lock below names another
    // function of the same class, which shows that the exemption goes by class and not by
    // function.
    ExemptedOwner() { m_control.addControlItem(KvSourceLocationInfo(__FILE__, __LINE__, "KV::Test::ExemptedOwner::ExemptedOwner")); }
    KvProjectDataAccess accessFromLock() const
    {
        KvProjectDataLock lock(LockFlags::AccessWrite, KvSourceLocationInfo(__FILE__, __LINE__, "KV::Test::ExemptedOwner::work"));
        EXPECT_TRUE(lock.isDummyLock());
        // The access outlives the lock, which ends with this function.
        return lock.getAccess();
    }
    KvProjectDataLockControl m_control;
};

// Calls every getter of the access once; all must hand out the handler's records.
void useEveryGetter(const KvProjectDataAccess& access, KV::Test::KvTestProjectHandler& handler)
{
    // Addresses are compared, so a getter that handed out a copy would fail even with equal
    // contents.
    EXPECT_EQ(&access.getProjectData(), &handler.getProjectData());
    EXPECT_EQ(&access.getProjectDataConst(), &handler.getProjectDataConst());
    EXPECT_EQ(&access.getProjectSettings(), &handler.getProjectSettings());
    EXPECT_EQ(&access.getProjectSettingsConst(), &handler.getProjectSettingsConst());
    EXPECT_EQ(&access.getApplicationSettings(), &handler.getApplicationSettings());
    EXPECT_EQ(&access.getApplicationSettingsConst(), &handler.getApplicationSettingsConst());
    EXPECT_EQ(&access.getCurrentSide(), &handler.getCurrentSide());
    EXPECT_EQ(&access.getCurrentSideConst(), &handler.getCurrentSideConst());
    EXPECT_EQ(access.getCurrentSideIndex(), handler.getCurrentSideIndex());
    EXPECT_EQ(access.getUsedMemorySize(), handler.getUsedMemorySize());
}
} // namespace

TEST_F(KvProjectDataAccessTest, TriedReadLockGivesACheckedReadAccess)
{
    m_handler.getProjectData();
    KvFailedCheckRecorder checks;
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    // The lock object starts unlocked, so the access kind comes from this try and not from the
    // constructor flags.
    ASSERT_TRUE(lock.tryLock(AccessType::Read));
    const KvProjectDataAccess access = lock.getAccess();
    EXPECT_EQ(access.getAccessType(), AccessType::Read);
    EXPECT_TRUE(access.isTypeCheckOn());
    useEveryGetter(access, m_handler);
    EXPECT_TRUE(checks.expressions().empty());
}

TEST_F(KvProjectDataAccessTest, WriteLockServesWriteAndReadAccesses)
{
    m_handler.getProjectData();
    KvFailedCheckRecorder checks;
    KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
    ASSERT_TRUE(lock.isLocked());
    useEveryGetter(lock.getAccess(), m_handler);
    // This access is made without reference to the lock object; it passes because the write lock
    // held above also covers reading.
    useEveryGetter(KvProjectDataLock::getAccessWithoutLocking(AccessType::Read), m_handler);
    EXPECT_TRUE(checks.expressions().empty());
}

// The check compares with the lock state of the process, so a lock held by
// another thread counts.
TEST_F(KvProjectDataAccessTest, CheckFollowsTheLockHeldAnywhere)
{
    struct Case
    {
        const char* what;
        LockFlags held;
        AccessType wanted;
        // Number of failed type checks expected from one getter call.
        int reports;
    };
    // Reading fits a read or a write lock, writing fits a write lock alone, and Unknown does not
    // fit while a lock is held.
    const Case cases[] = {
        {"read access, read lock on another thread", LockFlags::AccessRead, AccessType::Read, 0},
        {"read access, write lock on another thread", LockFlags::AccessWrite, AccessType::Read, 0},
        {"write access, read lock on another thread", LockFlags::AccessRead, AccessType::Write, 1},
        {"write access, write lock on another thread", LockFlags::AccessWrite, AccessType::Write, 0},
        {"unknown access while a lock is held", LockFlags::AccessRead, AccessType::Unknown, 1},
    };
    m_handler.getProjectData();
    for (const auto& c : cases)
    {
        LockHolder holder(c.held);
        holder.start();
        // Stays empty for the cases that expect no report; the comparison below then uses 0 as the
        // count.
        std::optional<KvExpectedFailedChecks> checks;
        if (c.reports > 0)
            checks.emplace(type_check);
        const auto access = KvProjectDataLock::getAccessWithoutLocking(c.wanted);
        // The data is handed out also when the check fails.
        EXPECT_EQ(&access.getProjectDataConst(), &m_handler.getProjectDataConst()) << c.what;
        EXPECT_EQ(checks ? checks->count() : 0, c.reports) << c.what;
        // Ends the lock before the next case starts its own holder, which may need the lock for
        // writing.
        holder.release();
    }
}

TEST_F(KvProjectDataAccessTest, CheckWithoutAnyLock)
{
    m_handler.getProjectData();
    {
        const KvExpectedFailedChecks checks(type_check);
        KvProjectDataLock::getAccessWithoutLocking(AccessType::Read).getProjectDataConst();
        KvProjectDataLock::getAccessWithoutLocking(AccessType::Write).getProjectData();
        // One report from each of the two getter calls above: without any lock, neither Read nor
        // Write fits.
        EXPECT_EQ(checks.count(), 2);
    }
    {
        // An unlocked lock object hands out an access of kind Unknown, which
        // passes while nobody holds the lock.
        KvFailedCheckRecorder checks;
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        // Expects the report made by getAccess() itself, which is a different check from the type
        // check counted by the recorder.
        const KvExpectedFailedChecks unlocked("m_lock_implementation.isInstanceLocked()");
        const auto access = lock.getAccess();
        EXPECT_EQ(unlocked.count(), 1);
        EXPECT_EQ(access.getAccessType(), AccessType::Unknown);
        access.getProjectDataConst();
        EXPECT_EQ(checks.count(type_check), 0);
    }
}

TEST_F(KvProjectDataAccessTest, AccessOfAnExemptedLockIsNeverChecked)
{
    m_handler.getProjectData();
    // Has to stay alive for the test, since its control member carries the exemption.
    const ExemptedOwner owner;
    KvFailedCheckRecorder checks;
    const auto access = owner.accessFromLock();
    EXPECT_FALSE(access.isTypeCheckOn());
    useEveryGetter(access, m_handler);

    // A checked Write access would be reported while another thread holds a read lock, as the case
    // table above shows. Here the same situation must stay silent.
    LockHolder holder(LockFlags::AccessRead);
    holder.start();
    access.getProjectData();
    EXPECT_TRUE(checks.expressions().empty());
}

TEST_F(KvProjectDataAccessTest, CurrentSideIndexIsLimitedToTheSides)
{
    buildProject({{10}, {20}, {30}});
    KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
    const auto access = lock.getAccess();
    struct Case
    {
        int asked, stored;
    };
    // Three sides allow the indices 0 to 2. Asking for -1 stores 0, and asking for 3 or 5 stores
    // 2; the call returns the stored index, not the one asked for.
    for (const auto& c : {Case{1, 1}, Case{-1, 0}, Case{5, 2}, Case{3, 2}, Case{0, 0}, Case{2, 2}})
    {
        EXPECT_EQ(access.setCurrentSideIndex(c.asked), c.stored) << c.asked;
        EXPECT_EQ(access.getCurrentSideIndex(), c.stored);
        // Labels follow the index: 0 gives "A" and 2 gives "C".
        EXPECT_EQ(access.getCurrentSideConst().getLabel(), juce::String::charToString('A' + c.stored));
    }
    // The size covers all sides, not just the current one: 60 * 2 * 4 = 480, although index 2 is
    // current at this point.
    EXPECT_EQ(access.getUsedMemorySize(), (10 + 20 + 30) * 2 * 4);
}

TEST_F(KvProjectDataAccessTest, DisplayUnitsComeFromTheHandlersApplicationSettings)
{
    auto& units = m_handler.getApplicationSettings().m_general_settings.m_display_units;
    KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
    units.set(KV::Data::KvDisplayUnits::Imperial, Orlisk::Typewrapper::ChangeOptions::None,
              Orlisk::Typewrapper::ChangeSource::Setter);
    // The source is given no handler here, so the value must reach it through the application
    // settings changed above.
    EXPECT_EQ(KV::Data::KvDisplayUnitsSource::getDisplayUnits(), KV::Data::KvDisplayUnits::Imperial);
    units.set(KV::Data::KvDisplayUnits::Metric, Orlisk::Typewrapper::ChangeOptions::None,
              Orlisk::Typewrapper::ChangeSource::Setter);
    EXPECT_TRUE(KV::Data::KvDisplayUnitsSource::isMetric());

    // An installed reader answers first.
    const auto previous =
        KV::Data::KvDisplayUnitsSource::setReader([] { return KV::Data::KvDisplayUnits::Imperial; });
    EXPECT_FALSE(KV::Data::KvDisplayUnitsSource::isMetric());
    // The reader is static, so leaving the lambda installed would make later tests see Imperial
    // whatever their settings say.
    KV::Data::KvDisplayUnitsSource::setReader(previous);
}
