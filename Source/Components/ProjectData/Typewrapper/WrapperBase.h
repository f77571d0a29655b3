#pragma once

#include "Components/ProjectData/Typewrapper/OrliskChangeTypes.h"

namespace Orlisk::Typewrapper
{
// The stored value and the operations every wrapped value has. Policies and
// the wrapper share one instance of this base (virtual inheritance).
template <typename T>
class WrapperBase
{
public:
    using ValueType = T;

    WrapperBase() = default;
    WrapperBase(const WrapperBase&) = default;
    virtual ~WrapperBase() = default;

    virtual const T& operator=(const T& value)
    {
        set(value, ChangeOptions::SendNotification, ChangeSource::Assignment);
        return m_value;
    }

    virtual T get() const
    {
        lockRead();
        struct Unlock
        {
            const WrapperBase& self;
            ~Unlock() { self.unlockRead(); }
        } unlock{*this};
        return m_value;
    }

    virtual T& getRef() { return m_value; }
    virtual T& getValueRef() { return m_value; }
    virtual T* getPtr() { return &m_value; }
    // Read-only access for const records; no hooks either.
    const T& getRef() const { return m_value; }
    const T& getValueRef() const { return m_value; }
    const T* getPtr() const { return &m_value; }

    virtual void lockWrite() const {}
    virtual void unlockWrite() const {}
    virtual void lockRead() const {}
    virtual void unlockRead() const {}

    virtual void changed(ChangeOptions, ChangeSource) {}
    virtual bool isValid(T) const { return true; }

    // Stores the value when it is valid; reports the change when asked to.
    bool set(const T& value, ChangeOptions options, ChangeSource source)
    {
        if (!isValid(value))
            return false;
        lockWrite();
        try
        {
            m_value = value;
        }
        catch (...)
        {
            unlockWrite();
            throw;
        }
        unlockWrite();
        if (sendsNotification(options))
            changed(options, source);
        return true;
    }

    const T& getDefault() const { return m_default; }
    void setDefault(const T& value) { m_default = value; }
    bool isInitialised() const { return m_initialised; }

    // Gives default and value once; never checked, never reported.
    void initialise(const T& default_value)
    {
        if (m_initialised)
            return;
        lockWrite();
        try
        {
            m_default = default_value;
            m_value = default_value;
        }
        catch (...)
        {
            unlockWrite();
            throw;
        }
        m_initialised = true;
        unlockWrite();
    }

protected:
    WrapperBase& operator=(const WrapperBase&) = default;

    bool m_initialised = false;
    T m_default{};
    T m_value{};
};

// Common base of every policy; shares the value's single WrapperBase.
template <typename T>
class Mixin : public virtual WrapperBase<T>
{
public:
    ~Mixin() override = default;

    // Take over a policy's state in an assignment of whole values; a policy
    // with state hides these.
    void assignPolicyState(const Mixin&) {}
    void movePolicyState(Mixin&&) {}
};
} // namespace Orlisk::Typewrapper
