#!/usr/bin/env python3
"""Draws the application's pictures and icons.

Writes the record pictures, the tone arm, the about logo (PNG), the desktop icon
and the toolbar icons (SVG) into the Resources folder. Uses the standard library
only, so it runs anywhere; the output is committed, the build never runs it.

    python3 Resources/Tools/draw_resources.py
"""
import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
IMAGES = os.path.join(ROOT, "Images")
ICONS = os.path.join(ROOT, "Icons")


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a); written as 8-bit RGBA."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def clamp(v):
    return max(0, min(255, int(round(v))))


def blend_edge(distance_inside):
    """Coverage of a pixel whose centre lies distance_inside within an edge."""
    return max(0.0, min(1.0, distance_inside + 0.5))


def record(path, size, outer_inch, label_colour, hole_ratio):
    """A record seen from above: grooves, run-out, label and spindle hole."""
    c = (size - 1) / 2.0
    outer = size / 2.0 - 2.0
    label = outer * (4.0 / outer_inch) * 0.95
    hole = outer * hole_ratio
    lead_in = outer * 0.985
    run_out = label * 1.18

    def pixel(x, y):
        r = math.hypot(x - c, y - c)
        a = blend_edge(outer - r)
        if a <= 0.0:
            return (0, 0, 0, 0)
        if r <= hole:
            h = blend_edge(r - hole)
            return (0, 0, 0, clamp(255 * h))
        if r <= label:
            lr, lg, lb = label_colour
            ring = 0.85 if abs(r - label * 0.55) < 1.2 else 1.0
            return (clamp(lr * ring), clamp(lg * ring), clamp(lb * ring), 255)
        base = 22.0
        if run_out < r < lead_in:
            # fine modulated grooves with a sheen along one diagonal
            groove = 6.0 * (0.5 + 0.5 * math.sin(r * 1.9))
            angle = math.atan2(y - c, x - c)
            sheen = 26.0 * max(0.0, math.cos(2.0 * (angle - math.pi / 4.0))) ** 6
            base += groove + sheen
        return (clamp(base), clamp(base), clamp(base + 2), clamp(255 * a))

    write_png(path, size, size, pixel)


def tone_arm_png(path, width, height):
    pivot_x, pivot_y, pivot_r = width / 2.0, width / 2.0, width * 0.36
    tube_half = width * 0.06
    head_top = height - width * 0.55

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        d = math.hypot(px - pivot_x, py - pivot_y)
        if d <= pivot_r:
            shade = 150 + 60 * (1.0 - d / pivot_r)
            return (clamp(shade), clamp(shade), clamp(shade + 8), clamp(255 * blend_edge(pivot_r - d)))
        if abs(px - pivot_x) <= tube_half and pivot_y < py < head_top:
            t = 1.0 - abs(px - pivot_x) / tube_half
            shade = 170 + 70 * t
            return (clamp(shade), clamp(shade), clamp(shade), 255)
        if head_top <= py <= height - width * 0.12 and abs(px - pivot_x) <= width * 0.22:
            return (40, 40, 44, 255)
        if height - width * 0.12 < py < height - 2 and abs(px - pivot_x) <= width * 0.03:
            return (200, 170, 60, 255)
        return (0, 0, 0, 0)

    write_png(path, width, height, pixel)


def about_logo(path, size):
    c = (size - 1) / 2.0
    outer = size * 0.46

    def pixel(x, y):
        r = math.hypot(x - c, y - c)
        a = blend_edge(outer - r)
        if a <= 0.0:
            return (0, 0, 0, 0)
        angle = math.atan2(y - c, x - c)
        if r < outer * 0.3:
            return (230, 90, 40, 255)
        # a spiral groove running inwards
        turn = (r / (outer * 0.07) - angle / (2 * math.pi)) % 1.0
        shade = 30 if turn < 0.8 else 70
        return (clamp(shade), clamp(shade), clamp(shade + 4), clamp(255 * a))

    write_png(path, size, size, pixel)


TONE_ARM_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="128" height="480" viewBox="0 0 128 480">
  <circle cx="64" cy="64" r="46" fill="#a0a0a8"/>
  <circle cx="64" cy="64" r="14" fill="#606068"/>
  <rect x="56" y="64" width="16" height="340" fill="#d0d0d0"/>
  <rect x="36" y="404" width="56" height="58" rx="6" fill="#28282c"/>
  <rect x="60" y="462" width="8" height="16" fill="#c8aa3c"/>
</svg>
"""

# 15 x 15 toolbar icons, drawn with a single stroke colour so the look and feel
# can recolour them.
STROKE = 'fill="none" stroke="#000" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round"'
FILL = 'fill="#000"'
ICON_SHAPES = {
    "add_file": f'<path {STROKE} d="M3 1.5h6l3 3v9H3z M9 1.5v3h3 M7.5 7v5 M5 9.5h5"/>',
    "add_side": f'<circle {STROKE} cx="7.5" cy="7.5" r="6"/><path {STROKE} d="M7.5 4.5v6 M4.5 7.5h6"/>',
    "analog": f'<path {STROKE} d="M1 7.5c1.5-5 3-5 4.5 0s3 5 4.5 0 3-5 4-2"/>',
    "cancel": f'<circle {STROKE} cx="7.5" cy="7.5" r="6"/><path {STROKE} d="M5 5l5 5 M10 5l-5 5"/>',
    "controls": f'<path {STROKE} d="M2 4h11 M2 7.5h11 M2 11h11"/><circle {FILL} cx="5" cy="4" r="1.5"/><circle {FILL} cx="10" cy="7.5" r="1.5"/><circle {FILL} cx="6.5" cy="11" r="1.5"/>',
    "delete": f'<path {STROKE} d="M2.5 3.5h10 M6 3.5v-2h3v2 M4 3.5l1 10h5l1-10"/>',
    "depth": f'<path {STROKE} d="M1.5 3h12 M4 3l3.5 9 3.5-9 M7.5 12v2"/>',
    "details": f'<rect {STROKE} x="2" y="2" width="11" height="11" rx="1"/><path {STROKE} d="M4.5 5.5h6 M4.5 7.5h6 M4.5 9.5h4"/>',
    "digital": f'<path {STROKE} d="M1 11h3V4h3v7h3V4h3v7h1"/>',
    "edit": f'<path {STROKE} d="M10 2l3 3-8 8H2v-3z M8.5 3.5l3 3"/>',
    "effects": f'<path {STROKE} d="M1.5 10c2 0 2-5 4-5s2 5 4 5 2-3 4-3"/>',
    "export": f'<path {STROKE} d="M7.5 9V1.5 M4.5 4.5l3-3 3 3 M2.5 8v5h10V8"/>',
    "filter": f'<path {STROKE} d="M1.5 2.5h12l-4.5 5.5v5l-3-1.5V8z"/>',
    "groove": f'<path {STROKE} d="M7.5 7.5m-1.5 0a1.5 1.5 0 1 0 3 0a3 3 0 1 0 -6 0a4.5 4.5 0 1 0 9 0a6 6 0 1 0 -12 0"/>',
    "help": f'<circle {STROKE} cx="7.5" cy="7.5" r="6"/><path {STROKE} d="M5.5 5.8a2 2 0 1 1 2.5 2c-.5.2-.5.7-.5 1.2"/><circle {FILL} cx="7.5" cy="11" r=".8"/>',
    "land": f'<path {STROKE} d="M1 4l3 7 3-7 M8 4l3 7 3-7 M6 12h3"/>',
    "legend": f'<path {STROKE} d="M5.5 4h8 M5.5 7.5h8 M5.5 11h8"/><rect {FILL} x="1.5" y="3" width="2" height="2"/><rect {FILL} x="1.5" y="6.5" width="2" height="2"/><rect {FILL} x="1.5" y="10" width="2" height="2"/>',
    "locked": f'<rect {STROKE} x="2.5" y="7" width="10" height="7.5" rx="1"/><path {STROKE} d="M4.5 7V4.5a3 3 0 0 1 6 0V7"/>',
    "list": f'<path {STROKE} d="M4.5 3.5h9 M4.5 7.5h9 M4.5 11.5h9"/><circle {FILL} cx="2" cy="3.5" r="1"/><circle {FILL} cx="2" cy="7.5" r="1"/><circle {FILL} cx="2" cy="11.5" r="1"/>',
    "marker": f'<path {STROKE} d="M3.5 14V1.5 M3.5 2h9l-2.5 3 2.5 3h-9"/>',
    "open": f'<path {STROKE} d="M1.5 12.5v-10h4l1.5 1.5h5v2 M1.5 12.5l2.5-6h11l-2.5 6z"/>',
    "play": f'<path {FILL} d="M4 2l9 5.5-9 5.5z"/>',
    "playhead": f'<path {STROKE} d="M7.5 4v10"/><path {FILL} d="M4 1h7l-3.5 4z"/>',
    "power": f'<path {STROKE} d="M7.5 1.5v6 M4.3 3.8a5 5 0 1 0 6.4 0"/>',
    "process": f'<path {STROKE} d="M12.5 7.5a5 5 0 1 1-1.5-3.6 M11 1.5v2.5h-2.5"/>',
    "record": f'<circle {STROKE} cx="7.5" cy="7.5" r="6"/><circle {FILL} cx="7.5" cy="7.5" r="1.5"/>',
    "record_enabled": f'<circle {FILL} cx="7.5" cy="7.5" r="6"/><circle fill="#fff" cx="7.5" cy="7.5" r="1.5"/>',
    "reset": f'<path {STROKE} d="M2.5 7.5a5 5 0 1 0 1.5-3.6 M4 1.5v2.5h2.5"/>',
    "ruler": f'<rect {STROKE} x="1" y="5" width="13" height="5"/><path {STROKE} d="M3.5 5v2 M6 5v3 M8.5 5v2 M11 5v3"/>',
    "save": f'<path {STROKE} d="M2 2h9l2 2v9H2z M4.5 2v3.5h5V2 M4.5 13V9h6v4"/>',
    "save_preset": f'<path {STROKE} d="M2 2h9l2 2v9H2z M4.5 2v3.5h5V2"/><path {FILL} d="M7.5 8l1 2h2l-1.6 1.3.6 2-2-1.2-2 1.2.6-2L4.5 10h2z"/>',
    "scope": f'<circle {STROKE} cx="6" cy="6" r="4.5"/><path {STROKE} d="M9.5 9.5l4 4"/>',
    "seek_back": f'<path {FILL} d="M7.5 3v9L1.5 7.5z M13.5 3v9l-6-4.5z"/>',
    "seek_forward": f'<path {FILL} d="M1.5 3v9l6-4.5z M7.5 3v9l6-4.5z"/>',
    "settings": f'<circle {STROKE} cx="7.5" cy="7.5" r="2.2"/><path {STROKE} d="M7.5 1v2 M7.5 12v2 M1 7.5h2 M12 7.5h2 M2.9 2.9l1.4 1.4 M10.7 10.7l1.4 1.4 M2.9 12.1l1.4-1.4 M10.7 4.3l1.4-1.4"/>',
    "skip_back": f'<path {FILL} d="M13 3v9L5 7.5z"/><path {STROKE} d="M3 3v9"/>',
    "skip_forward": f'<path {FILL} d="M2 3v9l8-4.5z"/><path {STROKE} d="M12 3v9"/>',
    "unlocked": f'<rect {STROKE} x="2.5" y="7" width="10" height="7.5" rx="1"/><path {STROKE} d="M4.5 7V4.5a3 3 0 0 1 5.8-1"/>',
    "velocity": f'<path {STROKE} d="M2 12a6 6 0 1 1 11 0 M7.5 10l3-4"/>',
    "width": f'<path {STROKE} d="M1.5 7.5h12 M4 5l-2.5 2.5L4 10 M11 5l2.5 2.5L11 10 M1.5 2v11 M13.5 2v11"/>',
    "zoom_full": f'<path {STROKE} d="M1.5 5V1.5H5 M10 1.5h3.5V5 M13.5 10v3.5H10 M5 13.5H1.5V10"/>',
    "zoom_in": f'<circle {STROKE} cx="6" cy="6" r="4.5"/><path {STROKE} d="M9.5 9.5l4 4 M4 6h4 M6 4v4"/>',
    "zoom_out": f'<circle {STROKE} cx="6" cy="6" r="4.5"/><path {STROKE} d="M9.5 9.5l4 4 M4 6h4"/>',
    "zoom_toggle": f'<circle {STROKE} cx="6" cy="6" r="4.5"/><path {STROKE} d="M9.5 9.5l4 4 M4 6h4 M6 4v1"/>',
    "error": f'<circle fill="#c8281e" cx="7.5" cy="7.5" r="7"/><path fill="none" stroke="#fff" stroke-width="1.6" stroke-linecap="round" d="M5 5l5 5 M10 5l-5 5"/>',
    "info": f'<circle fill="#2864c8" cx="7.5" cy="7.5" r="7"/><path fill="none" stroke="#fff" stroke-width="1.6" stroke-linecap="round" d="M7.5 7v4.5"/><circle fill="#fff" cx="7.5" cy="4.3" r="1"/>',
    "undefined": f'<circle fill="#8c8c8c" cx="7.5" cy="7.5" r="7"/><path fill="none" stroke="#fff" stroke-width="1.6" stroke-linecap="round" d="M5 7.5h5"/>',
    "warning": f'<path fill="#e6a01e" d="M7.5 .8l7 13H.5z"/><path fill="none" stroke="#fff" stroke-width="1.6" stroke-linecap="round" d="M7.5 5v4.5"/><circle fill="#fff" cx="7.5" cy="11.6" r=".9"/>',
}

ICON_SIZES = {"locked": (15, 16), "unlocked": (15, 16), "open": (16, 15)}


# The desktop icon in the hicolor theme's usual sizes, each drawn at its size.
APP_ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)


def write_app_icons():
    folder = os.path.join(IMAGES, "AppIcon")
    os.makedirs(folder, exist_ok=True)
    for size in APP_ICON_SIZES:
        about_logo(os.path.join(folder, f"{size}.png"), size)


def write_icons():
    os.makedirs(ICONS, exist_ok=True)
    for name, shape in ICON_SHAPES.items():
        w, h = ICON_SIZES.get(name, (15, 15))
        svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
               f'viewBox="0 0 {w} {h}">{shape}</svg>\n')
        with open(os.path.join(ICONS, name + ".svg"), "w") as f:
            f.write(svg)


def main():
    os.makedirs(IMAGES, exist_ok=True)
    write_icons()
    with open(os.path.join(IMAGES, "tone_arm.svg"), "w") as f:
        f.write(TONE_ARM_SVG)
    tone_arm_png(os.path.join(IMAGES, "tone_arm.png"), 256, 960)
    about_logo(os.path.join(IMAGES, "about_logo.png"), 600)
    write_app_icons()
    record(os.path.join(IMAGES, "seven_inch.png"), 1180, 7.0, (200, 60, 50), 0.105)
    record(os.path.join(IMAGES, "ten_inch.png"), 1180, 10.0, (60, 110, 180), 0.0145)
    record(os.path.join(IMAGES, "twelve_inch.png"), 1180, 12.0, (230, 200, 90), 0.012)


if __name__ == "__main__":
    main()
