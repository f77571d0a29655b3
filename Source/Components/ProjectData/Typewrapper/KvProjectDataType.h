#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

#include "Components/ProjectData/Typewrapper/ApproxEqual.h"
#include "Components/ProjectData/Typewrapper/Flags.h"
#include "Components/ProjectData/Typewrapper/ItemFlags.h"
#include "Components/ProjectData/Typewrapper/ItemId.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataTypeSupport.h"
#include "Components/ProjectData/Typewrapper/OrliskChangeTypes.h"
#include "Components/ProjectData/Typewrapper/Wrapper.h"

namespace KV::Data
{
// A named, typed value of the project or the settings. Every write goes
// through one path: check against the policies (ValuePool, ValueRange),
// store, and report the change to the registered clients. Every constructor
// but the copy constructor adds the item id to the record being built.
//
//   KvProjectDataType<units::frequency::hertz_t, Unit, ValueRange> m_frequency{ItemId::Frequency};
//   m_frequency.setRange(10_Hz, 20000_Hz, 1000_Hz);
//   m_frequency.set(50_Hz, ChangeOptions::SendNotification, ChangeSource::Setter);
template <typename T, template <typename> class... Policies>
class KvProjectDataType : public Orlisk::Typewrapper::Flags<ItemFlags>,
                          public Orlisk::Typewrapper::Wrapper<T, Policies...>
{
    using Base = Orlisk::Typewrapper::WrapperBase<T>;
    using ChangeOptions = Orlisk::Typewrapper::ChangeOptions;
    using ChangeSource = Orlisk::Typewrapper::ChangeSource;

public:
    using ValueType = T;
    using Base::operator=;

    explicit KvProjectDataType(ItemId item_id)
        : m_item_id(item_id)
    {
        addProjectDataItemToCurrentGroup(m_item_id);
    }

    KvProjectDataType(ItemId item_id, const T& default_value) : m_item_id(item_id)
    {
        this->initialise(default_value);
        addProjectDataItemToCurrentGroup(m_item_id);
    }

    // Copies everything; reports nothing and joins no item group.
    KvProjectDataType(const KvProjectDataType& other)
        : Base(other),
          Orlisk::Typewrapper::Flags<ItemFlags>(other),
          Orlisk::Typewrapper::Wrapper<T, Policies...>(other),
          m_item_id(other.m_item_id)
    {
    }

    ~KvProjectDataType() override = default;

    // Flags, then the policy state, then the source's value through this
    // value's assignment path (checked against the policies just taken over,
    // so a value of the source's wider pool is not refused by this one's old
    // pool; reported as an assignment), then the item id.
    KvProjectDataType& operator=(const KvProjectDataType& other)
    {
        this->setFlags(other.getFlags());
        const T value = other.m_value;
        (Policies<T>::assignPolicyState(static_cast<const Policies<T>&>(other)), ...);
        this->set(value, ChangeOptions::SendNotification, ChangeSource::Assignment);
        m_item_id = other.m_item_id;
        return *this;
    }

    KvProjectDataType& operator=(KvProjectDataType&& other)
    {
        this->setFlags(other.getFlags());
        const T value = other.m_value;
        (Policies<T>::movePolicyState(static_cast<Policies<T>&&>(other)), ...);
        this->set(value, ChangeOptions::SendNotification, ChangeSource::Assignment);
        m_item_id = other.m_item_id;
        return *this;
    }

    // The assignment path. A value stored by the checked setter counts as
    // set by the user.
    bool set(const T& value, ChangeOptions options, ChangeSource source)
    {
        // A value is a finite number, with a range or without one: anything
        // else is refused like any value its policies refuse.
        if (!isStorableNumber(value, m_item_id))
            return false;
        if (!Base::set(value, options, source))
            return false;
        if (source == ChangeSource::Setter)
            this->setFlag(ItemFlags::SetByUser, true);
        return true;
    }

    // The value as a document gave it: stored directly (no check, no report)
    // and from now on the document's, not the unit system's default.
    T& getValueRefForDocument()
    {
        this->setFlag(ItemFlags::SetByUser, true);
        return this->m_value;
    }

    const T& operator=(const T& value) override
    {
        set(value, ChangeOptions::SendNotification, ChangeSource::Assignment);
        return this->m_value;
    }

    ItemId getItemId() const noexcept { return m_item_id; }

    // Reports a change of this value with the item id, source and options.
    void changed(ChangeOptions options, ChangeSource source) override
    {
        reportProjectDataItemChange(m_item_id, options, source);
    }

    // Reports a change without touching the value, whatever the options.
    void postManualNotification(ChangeOptions options, ChangeSource source) { changed(options, source); }

private:
    static bool isStorableNumber(const T& value, ItemId item_id)
    {
        double number = 0.0;
        if constexpr (std::is_floating_point_v<T>)
            number = static_cast<double>(value);
        else if constexpr (Orlisk::Typewrapper::Detail::HasDoubleStorage<T>)
            number = value.template to<double>();
        else
            return true;
        // An issue's weight alone is positive infinity where the analysis
        // finds a width or land of zero or less; it sorts before every other.
        if (item_id == ItemId::IssueWeight && number == std::numeric_limits<double>::infinity())
            return true;
        return std::isfinite(number);
    }

    ItemId m_item_id;
};
} // namespace KV::Data
