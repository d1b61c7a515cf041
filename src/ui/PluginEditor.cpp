#include "ui/PluginEditor.h"

namespace cvt::tunewright
{

juce::String formatSongLength (int64_t numSamples, double sampleRate)
{
    if (sampleRate <= 0.0)
        return "0:00.0";
    const double seconds = (double) numSamples / sampleRate;
    const auto tenths = (int64_t) std::floor (seconds * 10.0);
    const auto minutes = tenths / 600;
    const auto rest = tenths % 600;
    return juce::String (minutes) + ":" + juce::String (rest / 10).paddedLeft ('0', 2) + "." + juce::String (rest % 10);
}

TunewrightAudioProcessorEditor::TunewrightAudioProcessorEditor (TunewrightAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    addAndMakeVisible (openButton);
    openButton.onClick = [this] { chooseSong(); };
    addAndMakeVisible (playButton);
    playButton.onClick = [this] { processor.getEngine().togglePlayPause(); };
    setWantsKeyboardFocus (true);
    setResizable (true, true);
    setResizeLimits (560, 320, 4096, 4096);
    setSize (900, 480);
    startTimerHz (30);
}

TunewrightAudioProcessorEditor::~TunewrightAudioProcessorEditor() = default;

juce::String TunewrightAudioProcessorEditor::songSummary() const
{
    auto song = processor.getEngine().getSong();
    if (song == nullptr)
        return "No song loaded. Open a song or drop an audio file here.";
    return song->fileName + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "))
           + formatSongLength (song->numSamples, song->sampleRate) + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "))
           + juce::String (juce::roundToInt (song->sampleRate)) + " Hz";
}

void TunewrightAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101018));

    auto area = getLocalBounds().reduced (16);
    auto header = area.removeFromTop (40);
    header.removeFromRight (openButton.getWidth() + playButton.getWidth() + 24);
    g.setColour (juce::Colours::white);
    g.setFont (juce::FontOptions (20.0f));
    g.drawFittedText (songSummary(), header, juce::Justification::centredLeft, 1);

    auto footer = area.removeFromBottom (24);
    g.setColour (juce::Colour (0xffff8080));
    g.setFont (juce::FontOptions (14.0f));
    g.drawFittedText (status, footer, juce::Justification::centredLeft, 1);

    area.removeFromTop (12);
    area.removeFromBottom (8);
    g.setColour (juce::Colour (0xff1c1c2a));
    g.fillRoundedRectangle (area.toFloat(), 6.0f);

    auto song = processor.getEngine().getSong();
    if (song == nullptr || area.getWidth() <= 0)
        return;

    waveformArea = area;
    g.setColour (juce::Colour (0xff40e0ff));
    const float mid = (float) area.getCentreY();
    const float halfHeight = (float) area.getHeight() * 0.45f;
    for (int x = 0; x < area.getWidth(); ++x)
    {
        const int bin = (int) ((int64_t) x * AudioFileData::overviewBins / area.getWidth());
        const float peak = song->getOverviewPeak (bin) * halfHeight;
        g.drawVerticalLine (area.getX() + x, mid - peak, mid + peak + 1.0f);
    }

    if (lastSnapshot.numSamples > 0)
    {
        const auto fraction = (double) lastSnapshot.playheadSample / (double) lastSnapshot.numSamples;
        const int x = area.getX() + juce::roundToInt (fraction * (area.getWidth() - 2));
        g.setColour (juce::Colour (0xffff3060));
        g.fillRect (x, area.getY(), 2, area.getHeight());
    }
}

void TunewrightAudioProcessorEditor::resized()
{
    auto area = getLocalBounds().reduced (16);
    auto header = area.removeFromTop (40);
    openButton.setBounds (header.removeFromRight (140).reduced (0, 4));
    header.removeFromRight (12);
    playButton.setBounds (header.removeFromRight (90).reduced (0, 4));
}

bool TunewrightAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::spaceKey)
    {
        processor.getEngine().togglePlayPause();
        return true;
    }
    return false;
}

bool TunewrightAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1;
}

void TunewrightAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    if (! files.isEmpty())
        openSong (juce::File (files[0]));
}

void TunewrightAudioProcessorEditor::openSong (const juce::File& file)
{
    juce::String error;
    status = processor.loadSongFile (file, error, true) ? juce::String() : error;
    overviewComplete = false;
    repaint();
}

void TunewrightAudioProcessorEditor::chooseSong()
{
    chooser = std::make_unique<juce::FileChooser> ("Open Song",
                                                   juce::File::getSpecialLocation (juce::File::userMusicDirectory),
                                                   "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this] (const juce::FileChooser& fc)
                          {
                              if (fc.getResult() != juce::File())
                                  openSong (fc.getResult());
                          });
}

void TunewrightAudioProcessorEditor::timerCallback()
{
    // The space bar works from the start, without a click into the window first.
    if (! focusTaken && isShowing())
    {
        grabKeyboardFocus();
        focusTaken = hasKeyboardFocus (true);
    }

    const auto snapshot = processor.getEngine().getSnapshot();
    const bool moved = snapshot.playheadSample != lastSnapshot.playheadSample || snapshot.isPlaying != lastSnapshot.isPlaying
                       || snapshot.numSamples != lastSnapshot.numSamples;
    lastSnapshot = snapshot;
    playButton.setButtonText (snapshot.isPlaying ? "Pause" : "Play");

    // The overview fills in while the stream thread works through the file.
    auto song = processor.getEngine().getSong();
    if (song != nullptr && ! overviewComplete)
    {
        overviewComplete = song->isOverviewReady();
        repaint();
    }
    else if (moved)
    {
        repaint (waveformArea.expanded (2));
    }
}

} // namespace cvt::tunewright
