#pragma once

#include <JuceHeader.h>
#include <juce_opengl/juce_opengl.h>

#include <memory>

#include "UserInterface/Sections/Record/KvGLVertex.h"

namespace KV::UI
{
// The groove views' shader program for the current context; null when a
// shader does not compile or the program does not link.
inline std::unique_ptr<juce::OpenGLShaderProgram> createKvGLProgram(juce::OpenGLContext& context)
{
    auto program = std::make_unique<juce::OpenGLShaderProgram>(context);
    const bool vertex_ok = program->addVertexShader(juce::OpenGLHelpers::translateVertexShaderToV3(kv_gl_vertex_shader));
    const bool fragment_ok =
        program->addFragmentShader(juce::OpenGLHelpers::translateFragmentShaderToV3(kv_gl_fragment_shader));
    if (!(vertex_ok && fragment_ok && program->link()))
        return nullptr;
    return program;
}
} // namespace KV::UI
