#pragma once

namespace KV::UI
{
// One vertex of the groove pictures: a point of the disc plane in millimetres
// (disc centre at the origin, x to the right, y up) and its colour, 0 to 1 per
// channel. Five floats without padding, as the attribute layout expects.
struct KvGLVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

static_assert(sizeof(KvGLVertex) == 20);

// Attribute layout of KvGLVertex: position (2 floats) and sourceColour (3 floats).
inline constexpr int kv_gl_vertex_stride = static_cast<int>(sizeof(KvGLVertex));
inline constexpr int kv_gl_position_offset = 0;
inline constexpr int kv_gl_colour_offset = 8;

// The shaders of the groove views, in the old GLSL form; the framework's
// translation makes them fit a 3.2 or later context.
inline constexpr const char* kv_gl_vertex_shader = "attribute vec4 position;\n"
                                                   "attribute vec3 sourceColour;\n"
                                                   "\n"
                                                   "uniform mat4 projectionMatrix;\n"
                                                   "uniform mat4 viewMatrix;\n"
                                                   "\n"
                                                   "varying vec3 destinationColour;\n"
                                                   "\n"
                                                   "void main()\n"
                                                   "{\n"
                                                   "    destinationColour = sourceColour;\n"
                                                   "    gl_Position = projectionMatrix * viewMatrix * position;\n"
                                                   "}\n";

inline constexpr const char* kv_gl_fragment_shader = "varying vec3 destinationColour;\n"
                                                     "\n"
                                                     "void main()\n"
                                                     "{\n"
                                                     "    gl_FragColor = vec4(destinationColour, 1.0);\n"
                                                     "}\n";
} // namespace KV::UI
