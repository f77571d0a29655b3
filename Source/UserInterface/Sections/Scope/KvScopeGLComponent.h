#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Components/ProjectData/Issues/KvAnalysisParameter.h"
#include "UserInterface/Appearance/KvColourMap.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Sections/Record/KvGLShader.h"
#include "UserInterface/Sections/Record/KvGrooveWarning.h"
#include "UserInterface/Sections/Scope/KvGLStripBuffer.h"
#include "UserInterface/Sections/Scope/KvRuler.h"
#include "UserInterface/Sections/Scope/KvScopeDetails.h"
#include "UserInterface/Sections/Scope/KvScopeLegend.h"
#include "UserInterface/Sections/Scope/KvScopeVertexBuilder.h"

class KvIAudioController;

namespace KV::UI
{
// The groove microscope: the turns around the play position drawn with
// OpenGL as bands coloured by the analysis parameter, centred on the play
// position with the rim to the right. Carries the ruler, the details, the
// legend and a groove warning as children.
//
// Component painting stays on and continuous repainting off, so the message
// thread is locked while renderOpenGL runs; the frame data are shared with
// the message thread without a lock of their own. GL objects are made and
// deleted on the render thread only.
class KvScopeGLComponent : public juce::Component, public KvUIComponent, public juce::OpenGLRenderer
{
public:
    KvScopeGLComponent();
    ~KvScopeGLComponent() override;

    KvScopeGLComponent(const KvScopeGLComponent&) = delete;
    KvScopeGLComponent& operator=(const KvScopeGLComponent&) = delete;

    // Vertices for the current play position, then a new frame.
    void update(KV::Data::KvAnalysisParameter parameter);
    void setZoomFactor(float zoom);
    void setDisplayUnitsMetric(bool metric);
    void setAnalysisParameter(KV::Data::KvAnalysisParameter parameter);
    void setShowDetails(bool show);
    void setShowRuler(bool show) { m_ruler.setVisible(show); }
    void setShowLegend(bool show) { m_legend.setVisible(show); }
    void setShowGrooveWarning(bool show) { m_groove_warning.setVisible(show); }
    void centerRuler() { m_ruler.center(); }
    void setHasFocus(bool has_focus);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void enablementChanged() override;

    void newOpenGLContextCreated() override;
    void openGLContextClosing() override;
    void renderOpenGL() override;

    const KvRuler& getRuler() const noexcept { return m_ruler; }
    KvRuler& getRuler() noexcept { return m_ruler; }
    const KvScopeDetails& getDetails() const noexcept { return m_details; }
    const KvScopeLegend& getLegend() const noexcept { return m_legend; }
    const KvGrooveWarning& getGrooveWarning() const noexcept { return m_groove_warning; }
    const KvScopeVertexBuilder::Frame& getFrame() const noexcept { return m_frame; }
    float getZoomFactor() const noexcept { return m_zoom_factor; }
    bool hasShaderProgram() const noexcept { return m_shader.isLinked(); }

    // Test hook: every sample is drawn, however many fall on a pixel row.
    void setDrawEverySample(bool every_sample) { m_every_sample = every_sample; }

    // Test hook: how often vertices were sent to GL.
    int getUploadCount() const noexcept { return m_upload_count.load(); }

    // Test and benchmark hook: the next frame is read back after drawing.
    void requestFrameCapture();
    // The captured frame (null until one was read back), with the time the
    // frame took on the render thread, upload and draw.
    juce::Image takeCapturedFrame(double* render_ms = nullptr);

private:
    void drawStrips();

    KvIAudioController* m_audio_controller = nullptr;
    KvColourMap m_colour_map;
    KvRuler m_ruler;
    KvScopeDetails m_details;
    KvScopeLegend m_legend;
    KvGrooveWarning m_groove_warning;
    float m_zoom_factor = 200.0f;
    bool m_every_sample = false;
    KvScopeVertexBuilder::Frame m_frame;
    // The frame before, to tell a new frame from the same one again.
    std::vector<KvGLVertex> m_previous_vertices;
    std::vector<int> m_previous_counts;
    // Zoom, size or enablement changed since the last frame.
    bool m_view_changed = true;
    // Counts the frames that differ from the one before; the render thread
    // sends the vertices when its copy is of an older one.
    std::uint64_t m_frame_serial = 0;
    std::uint64_t m_uploaded_serial = 0;
    std::atomic<int> m_upload_count{0};
    juce::OpenGLContext m_gl_context;
    std::unique_ptr<KvGLStripBuffer> m_strip_buffer;
    // Set on the message thread when the strip layout changed; the render
    // thread drops the old buffer and makes the new one.
    bool m_strip_buffer_stale = true;
    KvGLShader m_shader;
    bool m_has_focus = false;

    std::mutex m_capture_mutex;
    bool m_capture_requested = false;
    juce::Image m_captured_frame;
    double m_capture_render_ms = 0.0;
};
} // namespace KV::UI
