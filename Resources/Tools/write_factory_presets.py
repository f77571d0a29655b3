#!/usr/bin/env python3
"""Writes the eight factory preset documents into Resources/Presets.

The documents are the preset file form (root "preset" with the descriptor in
"preset_data" and the settings snapshot in "settings"), pretty-printed with two
spaces, ASCII only, no line break after the last brace. The output is
committed; the build embeds the files as they are.

    python3 Resources/Tools/write_factory_presets.py
"""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "Presets")

PRESETS = [
    # resource file, name, description kind, id
    ("VMS80_LP_DIN.json", 'VMS-80 12" Default LP (DIN)', 0, "30256889eb9044ea96032b947058f949"),
    ("VMS80_LP_LongCut_DIN.json", 'VMS-80 12" Long Cut (DIN)', 1, "123f621250d34163bdcf62a0ff0b578f"),
    ("VMS80_LP_Manual_Pitch_DIN.json", 'VMS-80 12" Fixed Pitch (DIN)', 2, "f2d3443585ce431691f8f12d7914799b"),
    ("VMS80_Single_DIN.json", 'VMS-80 7" Single (DIN)', 3, "660721356f9f48eeaeb66b4f436ac80a"),
    ("VMS80_LP_NAB.json", 'VMS-80 12" Default LP (NAB)', 0, "34bd78048263400f9c30fbc06435116f"),
    ("VMS80_LP_LongCut_NAB.json", 'VMS-80 12" Long Cut (NAB)', 1, "878b4181dde9487bba62a90a215fc562"),
    ("VMS80_LP_Manual_Pitch_NAB.json", 'VMS-80 12" Fixed Pitch (NAB)', 2, "275f10bd0e574c17a8e3c077b682ee7e"),
    ("VMS80_Single_NAB.json", 'VMS-80 7" Single (NAB)', 3, "b1bcb2b95ed34b5a91cc38a5b5d11979"),
]

DESCRIPTIONS = [
    "Default settings to cut a standard LP with focus on safe playback.",
    "Optimized settings to cut a long groove with focus on optimized space usage.",
    "Default settings with automatic Pitch & Depth control disabled; ideal for Land and Depth Analysis.",
    "Default settings for a standard Seven Inch Single optmized for a safe playback.",
]

# (object, member, values of the presets 1 to 8); strings are enumerator names
T, F = True, False
SETTINGS = [
    ("lathe", "LatheModel", ["VMS80"] * 8),
    ("lathe", "PitchComputer", ["VMS80"] * 8),
    ("lathe", "InputSensitivity", [-6, -6, 0, -6, -6, -6, -6, -6]),
    ("lathe", "VelocityCalibration", ["DIN"] * 4 + ["NAB"] * 4),
    ("lathe", "PeakVelocity", [8] * 4 + [5] * 4),
    ("pitch_control", "AutomationEnabled", [T, T, F, T, T, T, F, T]),
    ("pitch_control", "MinLand", ["0.01", "0.005", "0.075", "0.01", "0.01016", "0.00508", "0.0762", "0.00508"]),
    ("pitch_control", "MinDepthReduction", ["0.005", "0.01", "0.005", "0.005", "0.005", "0.01", "0.005", "0.005"]),
    ("pitch_control", "VerticalOffset", [0] * 8),
    ("pitch_control", "LateralOffset", [0] * 8),
    ("pitch_control", "AutoEcho", [T, F, T, T, T, F, T, T]),
    ("pitch_control", "PitchControlAlgorithm", ["Fast"] * 8),
    ("pitch_control", "PitchControlMode", ["Eco"] * 8),
    ("record", "RecordLayout", ["TwelveInch"] * 3 + ["SevenInch"] + ["TwelveInch"] * 3 + ["SevenInch"]),
    ("record", "PlaybackSpeed", ["ThirtyThree"] * 3 + ["FourtyFive"] + ["ThirtyThree"] * 3 + ["FourtyFive"]),
    ("record", "LeadInStartDiameter", ["297.6"] * 3 + ["172.2"] + ["297.6"] * 3 + ["172.2"]),
    ("record", "LeadInEndDiameter", ["292.1"] * 3 + ["168.3"] + ["292.1"] * 3 + ["168.3"]),
    ("record", "AudioEndDiameter", ["120.6"] * 3 + [108] + ["120.6"] * 3 + [108]),
    ("record", "LockOutDiameter", ["106.4"] * 3 + ["97.4"] + ["106.4"] * 3 + ["97.4"]),
    ("groove", "BasicWidth", ["0.05", "0.045", "0.05", "0.05", "0.0508", "0.04064", "0.0508", "0.0508"]),
    ("groove", "SecondWidth", ["0.075", "0.07", "0.075", "0.075", "0.06985", "0.06985", "0.06985", "0.0762"]),
    ("groove", "SafetyGroove", [T, T, T, F, T, T, T, F]),
    ("groove", "LeadInPitch", ["1.2"] * 4 + ["1.5875"] * 4),
    ("groove", "LeadInSecondWidth", [T, T, T, F, T, T, T, F]),
    ("groove", "LeadInRevolutions", ["2.5"] * 8),
    ("groove", "MarkerPitch", ["1.2"] * 4 + ["1.5875"] * 4),
    ("groove", "MarkerTime", ["1.2", "0.9", "1.2", "1.2", "1.2", "0.9", "1.2", "0.9"]),
    ("groove", "MarkerSecondWidth", [T, T, T, F, T, T, T, F]),
    ("groove", "LeadOutPitch", ["6.4"] * 4 + ["6.35"] * 4),
    ("groove", "LeadOutSecondWidth", [T, T, T, F, T, T, T, F]),
    ("analysis", "IssueSorting", ["Timestamp"] * 8),
    ("analysis", "IssueLevelFilter", ["WarningsAndErrors"] * 8),
    ("analysis", "GrooveWidthWarningThreshold", ["0.025"] * 4 + ["0.0254"] * 4),
    ("analysis", "GrooveDepthWarningThreshold", ["0.075"] * 4 + ["0.0762"] * 4),
    ("analysis", "LandWidthWarningThreshold", ["0.01", "0.005", "0.01", "0.01", "0.01016", "0.005", "0.01016", "0.00508"]),
    ("analysis", "StylusVelocityWarningThreshold", [10, 10, 10, 15, 10, 10, 10, 15]),
    ("preview", "PreviewStylus", ["Elliptical"] * 8),
    ("preview", "PreviewCartridge", ["MovingMagnet"] * 8),
]

NUMERIC_AS_TEXT = {name for _, name, values in SETTINGS if isinstance(values[0], str) and values[0][0].isdigit()}


def json_text(value):
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


def render(obj, depth):
    pad = "  " * (depth + 1)
    lines = []
    for i, (key, value) in enumerate(obj):
        comma = "," if i + 1 < len(obj) else ""
        if isinstance(value, list):
            lines.append(f"{pad}{json_text(key)}: {{")
            lines.extend(render(value, depth + 1))
            lines.append(f"{pad}}}{comma}")
        else:
            lines.append(f"{pad}{json_text(key)}: {value}{comma}")
    return lines


def scalar(member, value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    if member in NUMERIC_AS_TEXT:
        return value
    return json_text(value)


def document(index):
    file_name, name, kind, preset_id = PRESETS[index]
    objects = {}
    for obj, member, values in SETTINGS:
        objects.setdefault(obj, [("cereal_class_version", "200")]).append((member, scalar(member, values[index])))
    layout = [("cereal_class_version", "200")] + [(k, objects[k]) for k in ("lathe", "pitch_control", "record", "groove")]
    settings = [("cereal_class_version", "200"), ("layout", layout),
                ("analysis", objects["analysis"]), ("preview", objects["preview"])]
    descriptor = [("cereal_class_version", "200"), ("preset_name", json_text(name)),
                  ("description", json_text(DESCRIPTIONS[kind])), ("id", json_text(preset_id)),
                  ("position_index", str(index + 1))]
    preset = [("cereal_class_version", "200"),
              ("preset_data", [("ptr_wrapper", [("id", "2147483649"), ("data", descriptor)])]),
              ("settings", settings)]
    return "{\n" + "\n".join(render([("preset", preset)], 0)) + "\n}"


def main():
    os.makedirs(OUT, exist_ok=True)
    for i, entry in enumerate(PRESETS):
        text = document(i)
        with open(os.path.join(OUT, entry[0]), "w", newline="\n") as f:
            f.write(text)
        print(entry[0], len(text))


if __name__ == "__main__":
    main()
