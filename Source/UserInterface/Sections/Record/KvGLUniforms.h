#pragma once

#include <JuceHeader.h>
#include <juce_opengl/juce_opengl.h>

#include <memory>

namespace KV::UI
{
// The two matrices of a linked groove program; a uniform the program does not
// have stays null. Render thread only, with the context current.
class KvGLUniforms
{
public:
    explicit KvGLUniforms(juce::OpenGLShaderProgram& program);

    std::unique_ptr<juce::OpenGLShaderProgram::Uniform> projectionMatrix;
    std::unique_ptr<juce::OpenGLShaderProgram::Uniform> viewMatrix;
};
} // namespace KV::UI
