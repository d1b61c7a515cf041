// What a drop of files on the main window means: stems (a folder, or two or
// more audio files), a lyric file, or one song. Kept apart from the editor so
// every mix of dropped paths can be tested without a window.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace cvt::tunewright
{

struct FileDropPlan
{
    enum class Kind { nothing, stems, lyrics, song };
    Kind kind = Kind::nothing;
    juce::Array<juce::File> audio;   // the stems, or the one song
    juce::File lyricFile;
};

// isLyricFile decides which existing files the lyric importer takes.
FileDropPlan planFileDrop (const juce::StringArray& paths, const std::function<bool (const juce::File&)>& isLyricFile);

// True as soon as one path is a folder, has an audio extension
// (app/OpenableFiles.h) or one of the lyric extensions.
bool isInterestingDrop (const juce::StringArray& paths, const std::function<bool (const juce::String&)>& isLyricExtension);

} // namespace cvt::tunewright
