#!/usr/bin/env python3
"""Writes acknowledgements.html: each third-party library and font Kelvane uses,
with the version and the copyright and licence text of its Debian package
(/usr/share/doc/PACKAGE/copyright), read at build time.

Usage: write_acknowledgements.py OUTPUT_FILE KELVANE_VERSION
"""
import html
import re
import subprocess
import sys
from pathlib import Path

# (name, what Kelvane uses it for, Debian package whose copyright file covers it)
ENTRIES = [
    ("JUCE", "windows, drawing, audio devices and audio files", "juce-modules-source"),
    ("Boost", "command line, threads", "libboost1.81-dev"),
    ("easylogging++", "log files", "libeasyloggingpp-dev"),
    ("{fmt}", "text formatting", "libfmt-dev"),
    ("cereal (with RapidJSON)", "project and settings documents", "libcereal-dev"),
    ("units", "physical units", "libunits-cpp-dev"),
    ("FFmpeg (libavcodec, libavformat, libavutil, libswresample)", "reading audio files", "libavcodec-dev"),
    ("FLAC", "FLAC files", "libflac-dev"),
    ("Ogg", "Ogg Vorbis files", "libogg-dev"),
    ("Vorbis", "Ogg Vorbis files", "libvorbis-dev"),
    ("libcurl", "the update check", "libcurl4"),
    ("xxHash", "checksums of the working data and master files", "libxxhash0"),
    ("FreeType", "font rendering", "libfreetype6"),
    ("Fontconfig", "font lookup", "libfontconfig1"),
    ("libpng", "pictures", "libpng16-16"),
    ("libjpeg-turbo", "pictures", "libjpeg62-turbo"),
    ("zlib", "compressed data and project bundles", "zlib1g"),
    ("ALSA", "sound output", "libasound2"),
    ("Xlib", "the X11 display", "libx11-6"),
    ("OpenGL (libglvnd)", "disc view and groove scope", "libgl1"),
    ("GTK 3", "the help view's window", "libgtk-3-0"),
    ("WebKitGTK", "the help view", "libwebkit2gtk-4.0-37"),
    ("Noto Mono", "font built into Kelvane", "fonts-noto-mono"),
    ("Noto Sans Display Regular", "font built into Kelvane", "fonts-noto-core"),
    ("Noto Sans Display (other weights)", "fonts built into Kelvane", "fonts-noto-extra"),
]

# Machine-readable files longer than this list every source file of the
# package (Boost's runs to megabytes): only the main paragraph and the licence
# texts are kept then.
FULL_TEXT_LIMIT = 64 * 1024


def package_version(package):
    result = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True)
    if result.returncode != 0 or not result.stdout:
        sys.exit(f"write_acknowledgements: package {package} is not installed (run scripts/setup)")
    return result.stdout


def shortened(text):
    if len(text) <= FULL_TEXT_LIMIT or not text.startswith("Format:"):
        return text, False
    paragraphs = re.split(r"\n\s*\n", text)
    kept = []
    for paragraph in paragraphs:
        first = paragraph.lstrip().split(":", 1)[0]
        if first in ("Upstream-Name", "Format", "Source") or paragraph.startswith("Files: *\n"):
            # The header without its list of files left out of the source.
            kept.append(re.sub(r"\nFiles-Excluded:(\n [^\n]*)*", "", paragraph))
        elif first == "License":
            kept.append(paragraph)
    return "\n\n".join(kept), True


def section(name, use, package):
    path = Path("/usr/share/doc") / package / "copyright"
    if not path.is_file():
        sys.exit(f"write_acknowledgements: {path} not found (run scripts/setup)")
    text, short = shortened(path.read_text(encoding="utf-8", errors="replace"))
    anchor = re.sub(r"[^a-z0-9]+", "-", package.lower()).strip("-")
    note = (f"<p>Shortened to the main copyright and the licence texts; every file's copyright is in "
            f"<code>{html.escape(str(path))}</code>.</p>\n" if short else "")
    return (f'<h2 id="{anchor}">{html.escape(name)}</h2>\n'
            f"<p>Used for {html.escape(use)}. Debian package <code>{html.escape(package)}</code>, "
            f"version {html.escape(package_version(package))}.</p>\n{note}"
            f"<pre>{html.escape(text.strip())}</pre>\n")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    output, version = Path(sys.argv[1]), sys.argv[2]
    body = "".join(section(*entry) for entry in ENTRIES)
    page = f"""<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Acknowledgements</title>
<link rel="stylesheet" href="help.css">
</head>
<body>
<h1>Acknowledgements</h1>
<p>Kelvane {html.escape(version)} is built with the following libraries and fonts. Our thanks go to their authors.
The libraries these use in turn are named in the copyright files of their Debian packages below
<code>/usr/share/doc</code>.</p>
{body}</body>
</html>
"""
    output.parent.mkdir(parents=True, exist_ok=True)
    temporary = output.with_suffix(".tmp")
    temporary.write_text(page, encoding="utf-8")
    temporary.replace(output)


if __name__ == "__main__":
    main()
