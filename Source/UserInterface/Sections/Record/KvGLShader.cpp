/*
 * Owns the linked program and the locations looked up in it, and replaces or drops them together.
 * A draw needs an earlier successful create().
 */
#include "UserInterface/Sections/Record/KvGLShader.h"

#include "UserInterface/Sections/Record/KvGLProgram.h"

namespace KV::UI
{
bool KvGLShader::create(juce::OpenGLContext& context)
{
    auto program = createKvGLProgram(context);
    if (program == nullptr)
        return false;
    // The old locations belong to the old program, so they go before it is replaced.
    m_attributes.reset();
    m_uniforms.reset();
    m_program = std::move(program);
    m_program->use();
    m_attributes = std::make_unique<KvGLAttributes>(*m_program);
    m_uniforms = std::make_unique<KvGLUniforms>(*m_program);
    m_linked.store(true);
    return true;
}

void KvGLShader::release()
{
    // Cleared first, so that isLinked() on another thread turns false before the parts are
    // dropped.
    m_linked.store(false);
    m_attributes.reset();
    m_uniforms.reset();
    m_program.reset();
}

void KvGLShader::draw(const GLfloat* projection, const GLfloat* view, const std::function<void()>& draw_buffer)
{
    m_program->use();
    if (m_uniforms->projectionMatrix != nullptr)
        m_uniforms->projectionMatrix->setMatrix4(projection, 1, juce::gl::GL_FALSE);
    if (m_uniforms->viewMatrix != nullptr)
        m_uniforms->viewMatrix->setMatrix4(view, 1, juce::gl::GL_FALSE);
    // Reads the buffer bound by the caller, so binding must precede draw().
    m_attributes->enable();
    draw_buffer();
    m_attributes->disable();
}
} // namespace KV::UI
