/*
 * Looks up the groove program's matrix uniforms at construction, leaving null those it lacks.
 */
#include "UserInterface/Sections/Record/KvGLUniforms.h"

namespace KV::UI
{
namespace
{
std::unique_ptr<juce::OpenGLShaderProgram::Uniform> findUniform(juce::OpenGLShaderProgram& program, const char* name)
{
    // A uniform the linker dropped as unused also gives -1, so draw() tests for null.
    if (juce::gl::glGetUniformLocation(program.getProgramID(), name) < 0)
        return nullptr;
    return std::make_unique<juce::OpenGLShaderProgram::Uniform>(program, name);
}
} // namespace

KvGLUniforms::KvGLUniforms(juce::OpenGLShaderProgram& program)
    : projectionMatrix(findUniform(program, "projectionMatrix")), viewMatrix(findUniform(program, "viewMatrix"))
{
}
} // namespace KV::UI
