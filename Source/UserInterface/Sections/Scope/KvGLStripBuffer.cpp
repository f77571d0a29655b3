#include "UserInterface/Sections/Scope/KvGLStripBuffer.h"

namespace KV::UI
{
using namespace juce::gl;

KvGLStripBuffer::KvGLStripBuffer(const std::vector<KvGLVertex>& vertices, int strip_length, int strip_count)
    : m_buffer(vertices)
{
    for (int k = 0; k < strip_count; ++k)
    {
        m_firsts.push_back(k * strip_length);
        m_counts.push_back(strip_length);
    }
    KvGLVertexBuffer::unbind();
}

void KvGLStripBuffer::refill(const std::vector<KvGLVertex>& vertices)
{
    m_buffer.bind();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(KvGLVertex)), vertices.data(),
                 GL_STATIC_DRAW);
    KvGLVertexBuffer::unbind();
}

void KvGLStripBuffer::draw() const
{
    if (!m_firsts.empty())
        glMultiDrawArrays(GL_TRIANGLE_STRIP, m_firsts.data(), m_counts.data(), static_cast<GLsizei>(m_firsts.size()));
}
} // namespace KV::UI
