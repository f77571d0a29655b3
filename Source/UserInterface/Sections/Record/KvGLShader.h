#pragma once

#include <JuceHeader.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>
#include <memory>

#include "UserInterface/Sections/Record/KvGLAttributes.h"
#include "UserInterface/Sections/Record/KvGLUniforms.h"

namespace KV::UI
{
// The groove program of a GL view with its attribute and matrix locations:
// linked when the view's context is created, dropped when it closes. Render
// thread only, with the context current, but for isLinked().
class KvGLShader
{
public:
    // Links the program for the context; false when it does not link (the
    // previous program, if any, stays).
    bool create(juce::OpenGLContext& context);
    void release();
    // Whether a program is linked (any thread).
    bool isLinked() const noexcept { return m_linked.load(); }

    // Uses the program with the two matrices (4 x 4, column-major) and runs
    // draw_buffer with the vertex attributes enabled; the caller binds the buffer.
    void draw(const GLfloat* projection, const GLfloat* view, const std::function<void()>& draw_buffer);

private:
    std::unique_ptr<juce::OpenGLShaderProgram> m_program;
    std::unique_ptr<KvGLAttributes> m_attributes;
    std::unique_ptr<KvGLUniforms> m_uniforms;
    std::atomic<bool> m_linked{false};
};
} // namespace KV::UI
