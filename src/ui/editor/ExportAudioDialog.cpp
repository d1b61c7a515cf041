/*
 * Builds the export form from the caller's earlier choices, greys out the controls that do not
 * apply, and turns the selections back into one ExportChoices when Export is pressed. The
 * combo-box IDs exist only in this file. The constructor's switch maps ExportFormat to IDs and
 * getChoices maps them back, so the two must agree. The A-B loop entry can be picked only when the
 * caller says a loop is set.
 */
#include "ui/editor/ExportAudioDialog.h"

namespace cvt::tunewright
{
namespace
{
enum RangeId
{
    wholeSongId = 1,
    loopId = 2
};

enum FormatId
{
    wavId = 1,
    flacId,
    mp3Id,
    opusId
};

enum DepthId
{
    depth16Id = 1,
    depth24Id,
    depthFloatId
};

constexpr int rowHeight = 28;
} // namespace

ExportAudioDialog::ExportAudioDialog (bool loopAvailable, const ExportChoices& initial)
{
    range.addItem ("Whole Song", wholeSongId);
    range.addItem ("A-B Loop", loopId);
    range.setItemEnabled (loopId, loopAvailable);
    // A remembered loop choice is dropped when no loop is set now, so the range never opens on the
    // disabled item.
    range.setSelectedId (initial.loop && loopAvailable ? loopId : wholeSongId, juce::dontSendNotification);

    format.addItem ("WAV", wavId);
    format.addItem ("FLAC", flacId);
    format.addItem ("MP3", mp3Id);
    format.addItem ("Opus", opusId);
    bitDepth.addItem ("16-bit", depth16Id);
    bitDepth.addItem ("24-bit", depth24Id);
    bitDepth.addItem ("32-bit float", depthFloatId);
    // Only wav16 and wavFloat pick a depth here. wav24, FLAC, MP3 and Opus leave the depth box
    // unselected (ID 0) for the fallback below.
    switch (initial.format)
    {
        case ExportFormat::wav16:
            format.setSelectedId (wavId, juce::dontSendNotification);
            bitDepth.setSelectedId (depth16Id, juce::dontSendNotification);
            break;
        case ExportFormat::wavFloat:
            format.setSelectedId (wavId, juce::dontSendNotification);
            bitDepth.setSelectedId (depthFloatId, juce::dontSendNotification);
            break;
        case ExportFormat::flac: format.setSelectedId (flacId, juce::dontSendNotification); break;
        case ExportFormat::mp3: format.setSelectedId (mp3Id, juce::dontSendNotification); break;
        case ExportFormat::opus: format.setSelectedId (opusId, juce::dontSendNotification); break;
        case ExportFormat::wav24: format.setSelectedId (wavId, juce::dontSendNotification); break;
    }
    // With this fallback, non-WAV formats show 24-bit in the greyed-out box, and switching such a
    // choice to WAV yields wav24.
    if (bitDepth.getSelectedId() == 0)
        bitDepth.setSelectedId (depth24Id, juce::dontSendNotification);

    repeats.setRange (1.0, 100.0, 1.0);
    repeats.setValue (initial.repeats, juce::dontSendNotification);
    repeats.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 44, rowHeight - 4);

    // The handlers are attached after the starting selections, which are also made without
    // notification, so updateEnabled is called by hand below to match the starting state.
    range.onChange = [this] { updateEnabled(); };
    format.onChange = [this] { updateEnabled(); };
    exportButton.onClick = [this] {
        if (onExport)
            onExport (getChoices());
    };

    for (auto* child : std::initializer_list<juce::Component*> { &rangeLabel, &range, &repeatsLabel, &repeats, &formatLabel,
                                                                 &format, &depthLabel, &bitDepth, &exportButton })
        addAndMakeVisible (child);
    updateEnabled();
    // The height 5 × 34 + 10 = 180 fits resized exactly: an 8-pixel margin, four rows of 28 plus
    // 6, the 28-pixel button row, and an 8-pixel margin.
    setSize (300, 5 * (rowHeight + 6) + 10);
}

void ExportAudioDialog::updateEnabled()
{
    const bool loop = range.getSelectedId() == loopId;
    repeats.setEnabled (loop);
    repeatsLabel.setEnabled (loop);
    const bool wav = format.getSelectedId() == wavId;
    bitDepth.setEnabled (wav);
    depthLabel.setEnabled (wav);
}

ExportChoices ExportAudioDialog::getChoices() const
{
    ExportChoices choices;
    choices.loop = range.getSelectedId() == loopId;
    // The truncating cast and the clamp keep repeats within 1..100 whatever value the slider
    // holds.
    choices.repeats = juce::jlimit (1, 100, (int) repeats.getValue());
    switch (format.getSelectedId())
    {
        case flacId: choices.format = ExportFormat::flac; break;
        case mp3Id: choices.format = ExportFormat::mp3; break;
        case opusId: choices.format = ExportFormat::opus; break;
        // WAV lands here, and so does no selection (ID 0). The depth is read from its box even
        // though that box is only enabled for WAV.
        default:
            choices.format = bitDepth.getSelectedId() == depth16Id      ? ExportFormat::wav16
                             : bitDepth.getSelectedId() == depthFloatId ? ExportFormat::wavFloat
                                                                        : ExportFormat::wav24;
            break;
    }
    return choices;
}

void ExportAudioDialog::resized()
{
    auto area = getLocalBounds().reduced (8);
    const auto row = [&area] (juce::Label& label, juce::Component& control) {
        auto line = area.removeFromTop (rowHeight);
        area.removeFromTop (6);
        label.setBounds (line.removeFromLeft (80));
        control.setBounds (line);
    };
    row (rangeLabel, range);
    row (repeatsLabel, repeats);
    row (formatLabel, format);
    row (depthLabel, bitDepth);
    exportButton.setBounds (area.removeFromTop (rowHeight).removeFromRight (110));
}

// Prefixes a wildcard to whatever exportFileExtension returns for the format.
juce::String exportChooserPattern (ExportFormat format)
{
    return "*" + exportFileExtension (format);
}

} // namespace cvt::tunewright
