#pragma once

#include <JuceHeader.h>
#include <juce_opengl/juce_opengl.h>

#include <vector>

#include "UserInterface/Sections/Record/KvGLVertexBuffer.h"

namespace KV::UI
{
// The scope's vertices in a GL buffer, cut into strips of equal length for
// one multi-draw. Render thread only, with the context current.
class KvGLStripBuffer
{
public:
    KvGLStripBuffer(const std::vector<KvGLVertex>& vertices, int strip_length, int strip_count);

    // New vertex data in the same buffer.
    void refill(const std::vector<KvGLVertex>& vertices);
    void draw() const;
    void bind() const { m_buffer.bind(); }

private:
    KvGLVertexBuffer m_buffer;
    std::vector<int> m_firsts;
    std::vector<int> m_counts;
};
} // namespace KV::UI
