/*
 * Uploads the vertices once into a GL buffer that this object owns, and frees it on destruction.
 */
#include "UserInterface/Sections/Record/KvGLVertexBuffer.h"

namespace KV::UI
{
using namespace juce::gl;

KvGLVertexBuffer::KvGLVertexBuffer(const std::vector<KvGLVertex>& vertices)
    : m_num_vertices(static_cast<int>(vertices.size()))
{
    glGenBuffers(1, &m_buffer_id);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer_id);
    // GL copies the data here, so the caller's vector may go afterwards. The new buffer stays
    // bound.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(KvGLVertex)), vertices.data(),
                 GL_STATIC_DRAW);
}

KvGLVertexBuffer::~KvGLVertexBuffer()
{
    glDeleteBuffers(1, &m_buffer_id);
}

void KvGLVertexBuffer::bind() const
{
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer_id);
}

void KvGLVertexBuffer::unbind()
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
} // namespace KV::UI
