#pragma once

#include "Components/ProjectData/Typewrapper/Flags.h"
#include "Components/ProjectData/Typewrapper/Wrapper.h"
#include "Infrastructure/ConfigManagement/KvConfigItemBase.h"
#include "Infrastructure/ConfigManagement/KvConfigItemChangeReporter.h"
#include "Infrastructure/ConfigManagement/KvConfigItemRegistry.h"

#include <shared_mutex>

namespace KV::Config
{
// One numbered configuration item holding a value of type T. It enters the
// registry when made and leaves it when destroyed, so a late lookup finds
// nothing instead of a destroyed item.
template <typename T, template <typename> class... Policies>
class KvConfigItem : public Orlisk::Typewrapper::Flags<ItemFlags>,
                     public Orlisk::Typewrapper::Wrapper<T, Policies...>,
                     public KvConfigItemBase
{
public:
    using ValueType = T;
    using Orlisk::Typewrapper::WrapperBase<T>::operator=;

    // A plain item: default and value given, initialised, nothing reported.
    KvConfigItem(int number, const T& default_value) : KvConfigItemBase(number)
    {
        this->initialise(default_value);
        registerConfigItem(getConfigItems(), number, this);
    }

    // An item whose value is given later (lists and ranged values).
    explicit KvConfigItem(int number) : KvConfigItemBase(number) { registerConfigItem(getConfigItems(), number, this); }

    KvConfigItem(const KvConfigItem& other)
        : Orlisk::Typewrapper::WrapperBase<T>(other),
          Orlisk::Typewrapper::Flags<ItemFlags>(other),
          Orlisk::Typewrapper::Wrapper<T, Policies...>(other),
          KvConfigItemBase(other)
    {
        registerConfigItem(getConfigItems(), getItemNumber(), this);
    }

    ~KvConfigItem() override { getConfigItems().unregisterItem(getItemNumber(), this); }

    void changed(Orlisk::Typewrapper::ChangeOptions, Orlisk::Typewrapper::ChangeSource) override { reportChange(); }

    void reportChange() override
    {
        KvConfigItemChangeReporter reporter;
        reporter.configItemChanged(getItemNumber(), this);
    }

    // Items are read from every thread while a few are set at run time, so
    // reads and writes of the value are guarded.
    void lockWrite() const override { m_value_mutex.lock(); }
    void unlockWrite() const override { m_value_mutex.unlock(); }
    void lockRead() const override { m_value_mutex.lock_shared(); }
    void unlockRead() const override { m_value_mutex.unlock_shared(); }

    // A copy of the default, taken under the lock.
    T getDefault() const
    {
        std::shared_lock lock(m_value_mutex);
        return Orlisk::Typewrapper::WrapperBase<T>::getDefault();
    }

private:
    // A reference or pointer to the guarded value would be used without the
    // lock: the value is read with get() and written with set() or assignment.
    T& getRef() override { return Orlisk::Typewrapper::WrapperBase<T>::getRef(); }
    T& getValueRef() override { return Orlisk::Typewrapper::WrapperBase<T>::getValueRef(); }
    T* getPtr() override { return Orlisk::Typewrapper::WrapperBase<T>::getPtr(); }

    mutable std::shared_mutex m_value_mutex;
};
} // namespace KV::Config
