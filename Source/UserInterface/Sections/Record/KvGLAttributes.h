#pragma once

#include <JuceHeader.h>
#include <juce_opengl/juce_opengl.h>

#include <memory>

namespace KV::UI
{
// The vertex attributes of a linked groove program; an attribute the program
// does not have stays null. Render thread only, with the context current.
class KvGLAttributes
{
public:
    explicit KvGLAttributes(juce::OpenGLShaderProgram& program);

    // Points each existing attribute at its part of the bound KvGLVertex buffer.
    void enable() const;
    void disable() const;

    std::unique_ptr<juce::OpenGLShaderProgram::Attribute> position;
    std::unique_ptr<juce::OpenGLShaderProgram::Attribute> sourceColour;
};
} // namespace KV::UI
