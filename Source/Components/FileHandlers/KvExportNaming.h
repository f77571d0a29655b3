#pragma once

#include <JuceHeader.h>

// The names of everything an export writes. Titles and labels come from
// project files and audio markers, so they never steer a path: the project
// title names one folder directly inside the chosen export path, and side labels
// and track titles become parts of plain file names directly inside the
// export folder. The chosen export path itself is used as it is.
class KvExportNaming
{
public:
    // Longest file name the file system takes, in UTF-8 bytes.
    static constexpr int MaxNameBytes = 255;

    // A part of a file name: the framework's legal file name (no path
    // separator, none of "#@,;:<>*^|?), without control characters, trimmed.
    static juce::String plainName(const juce::String& text);

    // The export folder's name directly below the export path: the title's
    // "/"-separated parts as plain names, without empty, "." and ".." parts
    // (so without a leading "/", "~" or "../"), joined by "-" into one name
    // and cut to MaxNameBytes. An empty result gives the default project title.
    static juce::String folderTitle(const juce::String& title);

    // Makes a new folder named by the title below the export path (with " 2",
    // " 3" ... after the name while a file or folder of that name exists) and
    // returns it. Raises Directory::Create (101) naming the folder when it
    // would not lie inside the export path or cannot be made.
    static juce::File createExportDirectory(const juce::File& exportPath, const juce::String& title);

    // The file of this name directly inside the folder. Raises File::Open (53)
    // naming it when the name is not a plain file name there.
    static juce::File fileInFolder(const juce::File& folder, const juce::String& name);
    // The same for a file that must not exist yet (a new export folder holds
    // only what this export wrote): an existing one raises File::Write (54).
    static juce::File newFileInFolder(const juce::File& folder, const juce::String& name);

    // stem + extension, the stem cut at a character boundary so that the whole
    // stays within MaxNameBytes.
    static juce::String fitName(const juce::String& stem, const juce::String& extension);

    // The track number of a per-track file: one-based as the window counts,
    // at least two digits.
    static juce::String trackNumber(int index);

    // "Master - Side A.wav" and "Master - Side A - 01 Title.wav".
    static juce::String latheMasterSideName(const juce::String& label, const juce::String& extension);
    static juce::String latheMasterTrackName(const juce::String& label, int index, const juce::String& title,
                                             const juce::String& extension);
    // "Preview - Side A.wav" and "Preview - Side A - 01 - Title.wav".
    static juce::String previewSideName(const juce::String& label, const juce::String& extension);
    static juce::String previewTrackName(const juce::String& label, int index, const juce::String& title,
                                         const juce::String& extension);
    // "Mix - Side A.grv" for the chosen base name "Mix".
    static juce::String grooveFileName(const juce::String& base, const juce::String& label);
    // The save-as chooser's proposal: the title's first 250 characters as a
    // plain name (the default project title when nothing is left) + extension.
    static juce::String defaultFileName(const juce::String& title, const juce::String& extension);
};
