/*
 * Shows the groove around the play position with OpenGL, under a ruler, readings, a legend and a
 * warning. update() builds the vertices from the project under a read lock; if the picture differs
 * from the last one, it raises m_frame_serial and asks for a repaint. renderOpenGL() sends the
 * vertices to GL when that serial has moved, then draws them. Both use m_frame without a lock of
 * its own, because the message thread is locked during rendering. m_capture_mutex guards only the
 * frame capture, which a caller requests first and collects later.
 */
#include "UserInterface/Sections/Scope/KvScopeGLComponent.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "Components/AudioController/KvIAudioController.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Sections/Record/KvGLVertex.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
using namespace juce::gl;
using KV::Data::KvAnalysisParameter;
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;

KvScopeGLComponent::KvScopeGLComponent()
{
    // The context is set up fully before attachTo(), since JUCE wants the renderer, multisampling
    // and component painting chosen while it is still detached.
    m_audio_controller = InterfaceManager().getInterface<KvIAudioController>();
    addAndMakeVisible(m_ruler);
    addAndMakeVisible(m_details);
    addAndMakeVisible(m_legend);
    addAndMakeVisible(m_groove_warning);
    m_gl_context.setContinuousRepainting(false);
    m_gl_context.setMultisamplingEnabled(true);
    m_gl_context.setComponentPaintingEnabled(true);
    m_gl_context.setRenderer(this);
    m_gl_context.attachTo(*this);
}

KvScopeGLComponent::~KvScopeGLComponent()
{
    // Stops the render thread; openGLContextClosing frees the GL objects.
    m_gl_context.detach();
}

void KvScopeGLComponent::update(KvAnalysisParameter parameter)
{
    if (!isEnabled())
        return;
    const int position = m_audio_controller->getPlayheadPosition();
    // The readings take and release their own lock here, before the one below. They are refreshed
    // even when the picture turns out unchanged.
    if (m_details.isVisible())
        m_details.update(position);

    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Read))
        return;
    const auto& side = lock.getAccess().getCurrentSideConst();
    // A side still coming back (or one that left for it) has nothing to show:
    // the last frame stays, and the message thread never reads its file.
    if (!side.isGrooveDataInMemory())
        return;
    const auto& groove = side.getGrooveBufferRefConst();
    // A view without height gets aspect 1 instead of a division by zero.
    const double aspect = getHeight() > 0 ? static_cast<double>(getWidth()) / getHeight() : 1.0;
    // Physical pixels: a height of 600 at a rendering scale of 1.5 gives 900.
    const int picture_height = m_every_sample ? 0 : juce::roundToInt(getHeight() * m_gl_context.getRenderingScale());
    // The last frame's vertices stay for the comparison below.
    m_previous_vertices.swap(m_frame.vertices);
    m_previous_counts.swap(m_frame.strip_counts);
    const double previous_angle = m_frame.play_angle;
    const double previous_radius = m_frame.play_radius;
    // Nothing built (or a failed build) leaves the last frame as it was.
    auto keepLastFrame = [this]
    {
        // A second swap undoes the first. Whatever the build wrote ends up in the previous-frame
        // buffers, which the next update swaps in and builds over.
        m_previous_vertices.swap(m_frame.vertices);
        m_previous_counts.swap(m_frame.strip_counts);
    };
    bool built = false;
    try
    {
        built = KvScopeVertexBuilder::build(groove, position, m_zoom_factor, aspect, parameter, m_colour_map, m_frame,
                                            picture_height);
    }
    catch (...)
    {
        keepLastFrame();
        throw;
    }
    if (!built)
    {
        keepLastFrame();
        return;
    }
    // The flag is only set here and cleared by the renderer: several frames may be built before
    // one is drawn, and a later one with an unchanged layout must not cancel the request.
    if (m_frame.layout_changed)
        m_strip_buffer_stale = true;
    // A still play position (paused) builds the same frame every tick: it is
    // neither sent to GL again nor drawn again.
    const bool same = !m_view_changed && !m_frame.layout_changed && m_frame.play_angle == previous_angle
                      && m_frame.play_radius == previous_radius && m_frame.strip_counts == m_previous_counts
                      && m_frame.vertices.size() == m_previous_vertices.size()
                      && std::memcmp(m_frame.vertices.data(), m_previous_vertices.data(),
                                     m_frame.vertices.size() * sizeof(KvGLVertex)) == 0;
    // Cleared only after a successful build. The early returns above leave it set, so a resize or
    // zoom change that meets a busy project still forces a redraw later.
    m_view_changed = false;
    if (same)
        return;
    // The serial marks new vertices. Repaints for other reasons, such as focus, leave it alone and
    // so cause no upload.
    ++m_frame_serial;
    repaint();
}

void KvScopeGLComponent::setZoomFactor(float zoom)
{
    m_zoom_factor = zoom;
    m_view_changed = true;
    // The ruler needs no new layout: a doubled zoom doubles the pixels per millimetre and halves
    // the length it stands for, so its width stays the same. It has scales for 50, 100 and 200
    // only.
    m_ruler.setZoomFactor(static_cast<int>(zoom));
}

void KvScopeGLComponent::setDisplayUnitsMetric(bool metric)
{
    m_details.setDisplayUnitsMetric(metric);
    m_ruler.setDisplayUnitsMetric(metric);
}

// Changes the legend only; the vertex colours follow the parameter passed to update(), so both
// calls need the same one to agree.
void KvScopeGLComponent::setAnalysisParameter(KvAnalysisParameter parameter)
{
    m_legend.update(parameter);
    resized();
}

void KvScopeGLComponent::setShowDetails(bool show)
{
    m_details.setVisible(show);
    // update() skips hidden readings, so they may be out of date when shown again.
    if (show)
        m_details.update(m_audio_controller->getPlayheadPosition());
}

void KvScopeGLComponent::setHasFocus(bool has_focus)
{
    m_has_focus = has_focus;
    repaint();
}

void KvScopeGLComponent::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(styleColour(4));
    g.drawRect(bounds, 1.0f);
    const juce::Rectangle<float> frame(bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                       std::max(bounds.getWidth() - 1.0f, 0.0f),
                                       std::max(bounds.getHeight() - 1.0f, 0.0f));
    g.setColour(styleColour(20));
    g.drawRoundedRectangle(frame, 1.0f, 1.0f);
    if (m_has_focus)
    {
        g.setColour(styleColour(21));
        g.drawRoundedRectangle(frame, 1.0f, 1.0f);
    }
    g.setColour(styleColour(2));
    // The circle marks the play position, which drawStrips() moves to the centre of the picture.
    g.drawEllipse(bounds.getX() + bounds.getWidth() / 2.0f - 5.0f, bounds.getY() + bounds.getHeight() / 2.0f - 5.0f,
                  10.0f, 10.0f, 1.0f);
}

// Without this mark a paused view would compare equal once enabled again, and the bare background
// would stay.
void KvScopeGLComponent::enablementChanged()
{
    // A disabled view drew only its background.
    m_view_changed = true;
}

void KvScopeGLComponent::resized()
{
    m_view_changed = true;
    const float d = styleDimension(6);
    const auto half_height = KvScopeVertexBuilder::unzoomed_half_height;
    // The picture shows 2 * half_height / zoom from top to bottom, the same extent drawStrips()
    // projects, so the ruler stays true to the drawing. The call also makes the ruler place
    // itself, which is why it has no layout line below.
    m_ruler.setPixelsPerMillimetre(
        static_cast<float>(getHeight() / (2.0 * half_height / static_cast<double>(m_zoom_factor))));
    m_details.setSize(150, 160);
    KvLayout::relative(this, m_details, KvLayout::AlignRightEdge | KvLayout::AlignTopEdge, d, d);
    m_legend.setSize(250, 30);
    KvLayout::relative(this, m_legend, KvLayout::AlignBottomEdge | KvLayout::AlignLeftEdge, d, d);
    m_groove_warning.setSize(80, 80);
    KvLayout::relative(this, m_groove_warning, KvLayout::AlignBottomEdge | KvLayout::AlignRightEdge, d, d);
}

void KvScopeGLComponent::newOpenGLContextCreated()
{
    // GL buffers belong to their context. With the old one dropped, the next render builds another
    // from the current frame.
    if (m_shader.create(m_gl_context))
        m_strip_buffer.reset();
}

void KvScopeGLComponent::openGLContextClosing()
{
    m_shader.release();
    m_strip_buffer.reset();
}

void KvScopeGLComponent::renderOpenGL()
{
    KV_ASSERT(m_gl_context.isActive());
    // The shared frame data rely on it (component painting on, no continuous repaint).
    KV_ASSERT(juce::MessageManager::existsAndIsLockedByCurrentThread() && "message thread locked while rendering");
    const auto start = std::chrono::steady_clock::now();
    const double scale = m_gl_context.getRenderingScale();
    const int width = juce::roundToInt(getWidth() * scale);
    const int height = juce::roundToInt(getHeight() * scale);
    const bool enabled = isEnabled();
    if (enabled)
    {
        // update() cannot free the buffer itself: GL objects may only be deleted with the context
        // current, as it is here.
        if (m_strip_buffer_stale)
        {
            m_strip_buffer.reset();
            m_strip_buffer_stale = false;
        }
        // Vertices go to GL once per new frame, not with every redraw.
        const bool fresh = m_strip_buffer == nullptr;
        if (fresh)
            m_strip_buffer =
                std::make_unique<KvGLStripBuffer>(m_frame.vertices, m_frame.strip_firsts, m_frame.strip_counts);
        else if (m_uploaded_serial != m_frame_serial)
            m_strip_buffer->refill(m_frame.vertices, m_frame.strip_firsts, m_frame.strip_counts);
        // Frames built between two renders cost one upload: if the serial went from 5 to 8, only
        // frame 8 is sent.
        if (fresh || m_uploaded_serial != m_frame_serial)
        {
            m_uploaded_serial = m_frame_serial;
            m_upload_count.fetch_add(1);
        }
    }
    juce::OpenGLHelpers::clear(styleColour(18));
    if (enabled)
    {
        // Set on each render, because component painting works in the same context and changes GL
        // state.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glViewport(0, 0, width, height);
        // Without a linked program only the background shows.
        if (m_shader.isLinked() && m_strip_buffer != nullptr && !m_frame.vertices.empty())
            drawStrips();
    }

    std::lock_guard<std::mutex> guard(m_capture_mutex);
    // A request that meets an empty view stays pending until there are pixels to read.
    if (!m_capture_requested || width <= 0 || height <= 0)
        return;
    // GL calls only queue work. Waiting for it makes the measured time include the drawing, while
    // the read-back below stays out of it.
    glFinish();
    m_capture_render_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    m_capture_requested = false;
    juce::HeapBlock<juce::uint8> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Rows must follow each other without padding, as the copy below steps by width * 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.getData());
    juce::Image image(juce::Image::ARGB, width, height, false);
    for (int y = 0; y < height; ++y)
    {
        // GL rows run bottom-up.
        const auto* row = pixels.getData() + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) * 4;
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y, juce::Colour(row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]));
    }
    m_captured_frame = image;
}

void KvScopeGLComponent::drawStrips()
{
    const auto h = static_cast<float>(KvScopeVertexBuilder::unzoomed_half_height / static_cast<double>(m_zoom_factor));
    const float a = getHeight() > 0 ? static_cast<float>(getWidth()) / static_cast<float>(getHeight()) : 1.0f;
    // The view puts vertices of z 0 at distance 10, so w is 10 and cancels the factor 10: x = a *
    // h lands on the right edge and y = h on the top. The -2 and -30 place the near plane at 10
    // and the far plane at 30.
    const GLfloat projection[16] = {10.0f / (a * h), 0.0f, 0.0f, 0.0f,  0.0f, 10.0f / h, 0.0f,   0.0f,
                                    0.0f,            0.0f, -2.0f, -1.0f, 0.0f, 0.0f,      -30.0f, 0.0f};
    // Turning back by the play angle brings the play position onto the x axis at its radius; the
    // shift by -r then moves it to the origin.
    const auto angle = static_cast<float>(-m_frame.play_angle);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const auto r = static_cast<float>(m_frame.play_radius);
    // T(-r, 0, -10) after R(-angle), column-major.
    const GLfloat view[16] = {c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -r, 0.0f, -10.0f, 1.0f};
    m_strip_buffer->bind();
    m_shader.draw(projection, view, [this] { m_strip_buffer->draw(); });
    KvGLVertexBuffer::unbind();
}

void KvScopeGLComponent::requestFrameCapture()
{
    {
        std::lock_guard<std::mutex> guard(m_capture_mutex);
        m_capture_requested = true;
        // Dropping the old image lets a caller tell a finished capture from an earlier one.
        m_captured_frame = {};
    }
    m_gl_context.triggerRepaint();
}

// Gives a null image until the requested render has run; render_ms then still holds the time of
// the capture before. The image is not removed, so a second call returns it again.
juce::Image KvScopeGLComponent::takeCapturedFrame(double* render_ms)
{
    std::lock_guard<std::mutex> guard(m_capture_mutex);
    if (render_ms != nullptr)
        *render_ms = m_capture_render_ms;
    return m_captured_frame;
}
} // namespace KV::UI
