#pragma once

#include "Components/ProjectData/Typewrapper/WrapperBase.h"

#include <JuceHeader.h>

#include <initializer_list>

namespace Orlisk::Typewrapper
{
// A list of numbers held as a juce::Array.
template <typename T>
class JuceArray : public Mixin<T>
{
public:
    ~JuceArray() override = default;

    const T& operator=(const T& value) override
    {
        if (&value != &this->m_value)
        {
            T copy = value;
            this->set(copy, ChangeOptions::SendNotification, ChangeSource::Assignment);
        }
        return this->m_value;
    }

    virtual T getArrayCopy() const { return this->get(); }

    // Appends to the current and then to the default list; not reported.
    template <typename Element>
    void append(std::initializer_list<Element> values)
    {
        this->lockWrite();
        for (const auto& v : values)
            this->m_value.add(v);
        for (const auto& v : values)
            this->m_default.add(v);
        this->m_initialised = true;
        this->unlockWrite();
    }
};
} // namespace Orlisk::Typewrapper
