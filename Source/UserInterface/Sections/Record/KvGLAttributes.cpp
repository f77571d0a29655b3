/*
 * Looks up the groove program's vertex inputs once, at construction, and switches them on and off
 * around a draw. Inputs the program lacks are null and are skipped in both directions.
 */
#include "UserInterface/Sections/Record/KvGLAttributes.h"

#include "UserInterface/Sections/Record/KvGLVertex.h"

namespace KV::UI
{
namespace
{
std::unique_ptr<juce::OpenGLShaderProgram::Attribute> findAttribute(juce::OpenGLShaderProgram& program,
                                                                    const char* name)
{
    // The location is -1 when the linker found no such active input, which includes one declared
    // but unused.
    if (juce::gl::glGetAttribLocation(program.getProgramID(), name) < 0)
        return nullptr;
    return std::make_unique<juce::OpenGLShaderProgram::Attribute>(program, name);
}

void enableAttribute(const juce::OpenGLShaderProgram::Attribute* attribute, int size, int offset)
{
    using namespace juce::gl;
    if (attribute == nullptr)
        return;
    // With a buffer bound, the pointer argument is a byte offset into it, so the vertex buffer
    // must be bound before this call.
    glVertexAttribPointer(attribute->attributeID, size, GL_FLOAT, GL_FALSE, kv_gl_vertex_stride,
                          reinterpret_cast<const GLvoid*>(static_cast<std::size_t>(offset)));
    glEnableVertexAttribArray(attribute->attributeID);
}
} // namespace

KvGLAttributes::KvGLAttributes(juce::OpenGLShaderProgram& program)
    : position(findAttribute(program, "position")), sourceColour(findAttribute(program, "sourceColour"))
{
}

void KvGLAttributes::enable() const
{
    // The shader's position is a vec4 fed with two floats; GL fills in z = 0 and w = 1.
    enableAttribute(position.get(), 2, kv_gl_position_offset);
    enableAttribute(sourceColour.get(), 3, kv_gl_colour_offset);
}

void KvGLAttributes::disable() const
{
    if (position != nullptr)
        juce::gl::glDisableVertexAttribArray(position->attributeID);
    if (sourceColour != nullptr)
        juce::gl::glDisableVertexAttribArray(sourceColour->attributeID);
}
} // namespace KV::UI
