#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "Components/ProjectData/Issues/KvAnalysisParameter.h"
#include "UserInterface/Appearance/KvColourMap.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Sections/Record/KvGLShader.h"
#include "UserInterface/Sections/Record/KvGLVertex.h"
#include "UserInterface/Sections/Record/KvGLVertexBuffer.h"

namespace KV::UI
{
// Draws the current side's groove as seen from above, one point per analysis
// record coloured by the chosen analysis parameter, with OpenGL into an
// offscreen frame buffer, and hands it over as a juce::Image. A one-pixel
// child of the main window that only owns the attached GL context.
//
// Component painting stays on and continuous repainting off, so the message
// thread is locked while renderOpenGL runs: the vertices, the request and the
// target image are shared with the message thread without a lock of their own.
// Only requested renders do work; frames the context starts by itself (window
// moves, re-shows) draw nothing and post nothing.
class RenderComponent : public juce::Component, public KvUIComponent, public juce::OpenGLRenderer
{
public:
    // Where the time of the last render went, for the benchmark.
    struct RenderTimings
    {
        double upload_ms = 0.0;
        double draw_ms = 0.0;
        double read_back_ms = 0.0;
        double copy_ms = 0.0;
    };

    RenderComponent();
    ~RenderComponent() override;

    RenderComponent(const RenderComponent&) = delete;
    RenderComponent& operator=(const RenderComponent&) = delete;

    // Message thread: rebuilds the vertices from the current side under a
    // read try-lock; a busy lock keeps the old ones. Does not render.
    void loadData(KV::Data::KvAnalysisParameter parameter);

    // Message thread: asks for a picture of width x height logical pixels in
    // *target; GrooveRenderingFinished follows once it is there. A later call
    // before the render replaces the request.
    void renderToImage(juce::Image* target, int width, int height);

    void newOpenGLContextCreated() override;
    void openGLContextClosing() override;
    void renderOpenGL() override;

    // Whether the context has a linked groove program (any thread).
    bool hasShaderProgram() const noexcept { return m_shader.isLinked(); }
    // "GL_VERSION / GLSL version" of the context, empty before it exists.
    juce::String getGLVersionText() const;
    const std::vector<KvGLVertex>& getVertices() const noexcept { return m_vertices; }
    RenderTimings getLastRenderTimings() const;

private:
    void drawVertices();

    KvColourMap m_colour_map;
    juce::OpenGLContext m_gl_context;
    std::vector<KvGLVertex> m_vertices;
    std::unique_ptr<KvGLVertexBuffer> m_vertex_buffer;
    KvGLShader m_shader;
    juce::Image* m_target_image = nullptr;
    int m_target_width = -1;
    int m_target_height = -1;
    bool m_render_pending = false;

    mutable std::mutex m_info_mutex;
    juce::String m_gl_version_text;
    RenderTimings m_timings;
};
} // namespace KV::UI
