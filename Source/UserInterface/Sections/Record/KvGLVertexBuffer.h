#pragma once

#include <JuceHeader.h>
#include <juce_opengl/juce_opengl.h>

#include <vector>

#include "UserInterface/Sections/Record/KvGLVertex.h"

namespace KV::UI
{
// A GL array buffer holding a copy of the vertices. Created and deleted on
// the render thread with the context current.
class KvGLVertexBuffer
{
public:
    explicit KvGLVertexBuffer(const std::vector<KvGLVertex>& vertices);
    ~KvGLVertexBuffer();

    KvGLVertexBuffer(const KvGLVertexBuffer&) = delete;
    KvGLVertexBuffer& operator=(const KvGLVertexBuffer&) = delete;

    void bind() const;
    static void unbind();
    int getNumVertices() const noexcept { return m_num_vertices; }

private:
    juce::uint32 m_buffer_id = 0;
    int m_num_vertices = 0;
};
} // namespace KV::UI
