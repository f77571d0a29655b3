#pragma once

#include <JuceHeader.h>
#include <juce_opengl/juce_opengl.h>

#include <cstddef>
#include <vector>

#include "UserInterface/Sections/Record/KvGLVertexBuffer.h"

namespace KV::UI
{
// The scope's vertices in a GL buffer, cut into strips for one multi-draw.
// Render thread only, with the context current.
class KvGLStripBuffer
{
public:
    KvGLStripBuffer(const std::vector<KvGLVertex>& vertices, const std::vector<int>& firsts,
                    const std::vector<int>& counts);

    // New vertex data and strips in the same buffer (and the same store,
    // while the vertices fit in it).
    void refill(const std::vector<KvGLVertex>& vertices, const std::vector<int>& firsts,
                const std::vector<int>& counts);
    void draw() const;
    void bind() const { m_buffer.bind(); }

private:
    KvGLVertexBuffer m_buffer;
    // Bytes of the buffer's store, which refills reuse while they fit.
    std::size_t m_capacity_bytes = 0;
    std::vector<int> m_firsts;
    std::vector<int> m_counts;
};
} // namespace KV::UI
