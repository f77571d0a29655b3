#include "UserInterface/Sections/Scope/KvGLStripBuffer.h"

namespace KV::UI
{
using namespace juce::gl;

KvGLStripBuffer::KvGLStripBuffer(const std::vector<KvGLVertex>& vertices, const std::vector<int>& firsts,
                                 const std::vector<int>& counts)
    : m_buffer(vertices), m_firsts(firsts), m_counts(counts)
{
    KvGLVertexBuffer::unbind();
}

void KvGLStripBuffer::refill(const std::vector<KvGLVertex>& vertices, const std::vector<int>& firsts,
                             const std::vector<int>& counts)
{
    m_buffer.bind();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(KvGLVertex)), vertices.data(),
                 GL_STATIC_DRAW);
    KvGLVertexBuffer::unbind();
    m_firsts = firsts;
    m_counts = counts;
}

void KvGLStripBuffer::draw() const
{
    if (!m_firsts.empty())
        glMultiDrawArrays(GL_TRIANGLE_STRIP, m_firsts.data(), m_counts.data(), static_cast<GLsizei>(m_firsts.size()));
}
} // namespace KV::UI
