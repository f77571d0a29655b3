#include "UserInterface/Sections/Scope/KvGLStripBuffer.h"

namespace KV::UI
{
using namespace juce::gl;

KvGLStripBuffer::KvGLStripBuffer(const std::vector<KvGLVertex>& vertices, const std::vector<int>& firsts,
                                 const std::vector<int>& counts)
    : m_buffer(vertices), m_capacity_bytes(vertices.size() * sizeof(KvGLVertex)), m_firsts(firsts), m_counts(counts)
{
    KvGLVertexBuffer::unbind();
}

void KvGLStripBuffer::refill(const std::vector<KvGLVertex>& vertices, const std::vector<int>& firsts,
                             const std::vector<int>& counts)
{
    m_buffer.bind();
    const std::size_t bytes = vertices.size() * sizeof(KvGLVertex);
    // Vertices that fit go into the storage there is: a new store every
    // frame costs the driver an allocation and its page faults.
    if (bytes <= m_capacity_bytes)
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());
    else
    {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertices.data(), GL_STATIC_DRAW);
        m_capacity_bytes = bytes;
    }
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
