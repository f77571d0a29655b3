/*
 * Turns the analysis records of the current side into a coloured spiral and draws it with OpenGL
 * into an image supplied by the caller. loadData() fills the vertices, renderToImage() stores a
 * request and triggers a frame, and renderOpenGL() uploads, draws, copies the pixels back and
 * posts GrooveRenderingFinished. The vertices and the request have no mutex of their own: they
 * rely on the message thread being locked during a frame. The version text and the timings are
 * guarded by m_info_mutex instead.
 */
#include "UserInterface/Sections/Record/RenderComponent.h"

#include <chrono>
#include <cmath>

#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
using namespace juce::gl;
using KV::Data::KvAnalysisParameter;
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;

namespace
{
using GrooveRenderingFinishedMessage =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::GrooveRenderingFinished, KV::Messaging::KvMessageEmptyPayload>;

using RenderClock = std::chrono::steady_clock;

double millisecondsSince(RenderClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(RenderClock::now() - start).count();
}

// Frustum left -165, right 165, bottom -165, top 165, near 10, far 30: the
// disc plane (z = 0, moved to the near plane by the view) shows a 330 mm square.
constexpr GLfloat render_projection[16] = {2.0f / 33.0f, 0.0f, 0.0f,  0.0f,  0.0f, 2.0f / 33.0f, 0.0f,   0.0f,
                                           0.0f,         0.0f, -2.0f, -1.0f, 0.0f, 0.0f,         -30.0f, 0.0f};
// Both matrices are stored column by column. A vertex at x = 165 gets z = -10 here; the projection
// then gives x = 165 * 2/33 = 10 and w = 10, so it lands at 1, the right edge of the picture.
constexpr GLfloat render_view[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, -10.0f, 1.0f};
} // namespace

RenderComponent::RenderComponent()
{
    m_gl_context.setMultisamplingEnabled(false);
    // Frames then come on request instead of in a loop. renderOpenGL() also depends on this
    // setting for its locking.
    m_gl_context.setContinuousRepainting(false);
    // JUCE requires the renderer to be set before the context is attached.
    m_gl_context.setRenderer(this);
    m_gl_context.attachTo(*this);
}

RenderComponent::~RenderComponent()
{
    // Stops the render thread; openGLContextClosing frees the GL objects.
    m_gl_context.detach();
}

void RenderComponent::loadData(KvAnalysisParameter parameter)
{
    // When the project is busy the previous vertices stay, and a following renderToImage() draws
    // those again.
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Read))
        return;
    const auto access = lock.getAccess();
    const auto& records = access.getCurrentSideConst().getAnalysisBufferRefConst();
    const double seconds_per_revolution =
        access.getProjectSettingsConst().m_layout_settings.getSecondsPerRevolution();

    const int count = records.size();
    m_vertices.resize(static_cast<std::size_t>(count));
    const double two_pi = juce::MathConstants<double>::twoPi;
    // One record per millisecond of playing time.
    const double step = two_pi / seconds_per_revolution * 0.001;
    for (int i = 0; i < count; ++i)
    {
        const auto& record = records.getReference(i);
        // At 1.8 seconds per revolution a turn takes 1800 records: record 450 lies at a quarter
        // turn, so its vertex is (0, radius), and fmod brings record 1800 back to angle 0.
        const double angle = std::fmod(static_cast<double>(i) * step, two_pi);
        const double radius = record.average_radius;
        KvColourMap::RgbColour colour;
        // Colours come from the extreme within each record, not from an average: the smallest
        // width and land, the largest half width and velocity.
        switch (parameter)
        {
            case KvAnalysisParameter::Width: colour = m_colour_map.getWidthColour(record.min_width); break;
            // The depth of the groove is half its width.
            case KvAnalysisParameter::Depth: colour = m_colour_map.getDepthColour(record.max_half_width); break;
            case KvAnalysisParameter::Land: colour = m_colour_map.getLandColour(record.min_land); break;
            case KvAnalysisParameter::Velocity: colour = m_colour_map.getVelocityColour(record.max_velocity); break;
            default: KV_ASSERT(!"Undefined Analysis Parameter"); break;
        }
        auto& vertex = m_vertices[static_cast<std::size_t>(i)];
        vertex.x = static_cast<float>(radius * std::cos(angle));
        vertex.y = static_cast<float>(radius * std::sin(angle));
        vertex.red = colour.r;
        vertex.green = colour.g;
        vertex.blue = colour.b;
    }
}

// Returns before anything is drawn and keeps only the pointer, so the target must stay alive until
// the frame has run. A second call before that frame replaces the first request, and the two yield
// one picture and one message. Width and height are in logical pixels.
void RenderComponent::renderToImage(juce::Image* target, int width, int height)
{
    m_target_image = target;
    m_target_width = width;
    m_target_height = height;
    m_render_pending = true;
    m_gl_context.triggerRepaint();
}

void RenderComponent::newOpenGLContextCreated()
{
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // glGetString returns null on an error, hence the question marks below.
    const auto* shading = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    const juce::String text = juce::String(version != nullptr ? version : "?") + " / GLSL "
                              + juce::String(shading != nullptr ? shading : "?");
    {
        std::lock_guard<std::mutex> guard(m_info_mutex);
        m_gl_version_text = text;
    }
    KV_LOG(Info, RecordSection, "OpenGL context created: " << text.toStdString());
    // A failed link is not fatal: later requests still finish, with a transparent picture.
    if (m_shader.create(m_gl_context))
        m_vertex_buffer.reset();
    else
        KV_LOG(Error, RecordSection, "The groove picture program could not be linked");
}

void RenderComponent::openGLContextClosing()
{
    // GL objects can only be freed while their context is active, and this callback is the last
    // chance for that.
    m_vertex_buffer.reset();
    m_shader.release();
}

void RenderComponent::renderOpenGL()
{
    KV_ASSERT(juce::OpenGLHelpers::isContextActive());
    // The shared members rely on it (component painting on, no continuous repaint).
    KV_ASSERT(juce::MessageManager::existsAndIsLockedByCurrentThread() && "message thread locked while rendering");
    // JUCE also calls this for frames nobody requested here, for instance when the component is
    // repainted; those must not draw or post a message.
    if (m_target_image == nullptr || !m_render_pending)
        return;
    m_render_pending = false;

    RenderTimings timings;
    // The picture is made in physical pixels: a height of 400 at a display scale of 1.5 gives an
    // image 600 high.
    const float scale = static_cast<float>(m_gl_context.getRenderingScale());
    const int width = juce::roundToInt(static_cast<float>(m_target_width) * scale);
    const int height = juce::roundToInt(static_cast<float>(m_target_height) * scale);
    if (width > 0 && height > 0)
    {
        auto start = RenderClock::now();
        // The buffer is rebuilt for each picture, because loadData() may have replaced the
        // vertices since the last one.
        if (m_shader.isLinked())
            m_vertex_buffer = std::make_unique<KvGLVertexBuffer>(m_vertices);
        timings.upload_ms = millisecondsSince(start);

        start = RenderClock::now();
        juce::Image gl_image(juce::OpenGLImageType().create(juce::Image::ARGB, width, height, true));
        auto* frame_buffer = juce::OpenGLImageType::getFrameBufferFrom(gl_image);
        if (frame_buffer != nullptr && frame_buffer->makeCurrentRenderingTarget())
        {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glViewport(0, 0, width, height);
            glLineWidth(2.0f);
            // Without a linked program the picture stays empty (transparent).
            if (m_shader.isLinked())
                drawVertices();
            // Waits until the GPU is done, so draw_ms covers the drawing itself and not just the
            // queuing of commands.
            glFinish();
            frame_buffer->releaseAsRenderingTarget();
        }
        timings.draw_ms = millisecondsSince(start);

        start = RenderClock::now();
        // Fetches the pixels from the GPU into ordinary memory, so the finished picture no longer
        // depends on the GL context.
        const juce::Image software = juce::SoftwareImageType().convert(gl_image);
        timings.read_back_ms = millisecondsSince(start);

        start = RenderClock::now();
        *m_target_image = juce::Image(juce::Image::ARGB, width, height, true);
        {
            juce::Graphics g(*m_target_image);
            g.drawImageAt(software, 0, 0);
        }
        timings.copy_ms = millisecondsSince(start);
    }
    {
        // The block ends before the message is posted, so a listener asking for the timings does
        // not meet a held mutex.
        std::lock_guard<std::mutex> guard(m_info_mutex);
        m_timings = timings;
    }
    // Posted for a zero-sized request too, which leaves the target image untouched, so a requester
    // waiting for the message is not left waiting.
    KV::Messaging::KvMessageHandler::postMessageAsync(new GrooveRenderingFinishedMessage());
}

// Needs a linked program and a vertex buffer; renderOpenGL() creates the buffer under the same
// isLinked() test that guards this call. The strip joins each point to the next, which makes the
// spiral one continuous line.
void RenderComponent::drawVertices()
{
    m_vertex_buffer->bind();
    m_shader.draw(render_projection, render_view,
                  [this] { glDrawArrays(GL_LINE_STRIP, 0, m_vertex_buffer->getNumVertices()); });
    // Leaves no buffer bound for the JUCE painting that shares this context.
    KvGLVertexBuffer::unbind();
}

juce::String RenderComponent::getGLVersionText() const
{
    std::lock_guard<std::mutex> guard(m_info_mutex);
    return m_gl_version_text;
}

RenderComponent::RenderTimings RenderComponent::getLastRenderTimings() const
{
    // The copy is made under the mutex, so the figures returned belong to one frame even if
    // another is finishing.
    std::lock_guard<std::mutex> guard(m_info_mutex);
    return m_timings;
}
} // namespace KV::UI
