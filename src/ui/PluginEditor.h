// The processor's editor as the standalone window shows it. For now it opens a
// song (button or drop), shows its name, length, sample rate and waveform
// overview with the playhead, and plays and pauses it (button or space bar);
// the main editor's views join it as they are built.
#pragma once

#include "app/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvt::tunewright
{

class TunewrightAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                             public juce::FileDragAndDropTarget,
                                             private juce::Timer
{
public:
    explicit TunewrightAudioProcessorEditor (TunewrightAudioProcessor& processor);
    ~TunewrightAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    bool keyPressed (const juce::KeyPress& key) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // What the header shows: "name · m:ss.s · 44100 Hz", or a prompt without a song.
    juce::String songSummary() const;
    juce::String statusText() const { return status; }

    void openSong (const juce::File& file);

private:
    void timerCallback() override;
    void chooseSong();

    TunewrightAudioProcessor& processor;
    juce::TextButton openButton { "Open Song..." };
    juce::TextButton playButton { "Play" };
    juce::Rectangle<int> waveformArea;
    TransportSnapshot lastSnapshot;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::String status;
    bool overviewComplete = false;
    bool focusTaken = false;
};

juce::String formatSongLength (int64_t numSamples, double sampleRate);

} // namespace cvt::tunewright
