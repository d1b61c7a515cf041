// "Export Audio…": what to export (the whole song, or the A-B loop repeated
// N times when a loop is set) and in which format (WAV 16-bit, 24-bit or
// float, FLAC, MP3, Opus). Shown in a call-out from the menu button; Export
// hands the choices on, and the editor then asks where to save.
#pragma once

#include "audio/ExportFormat.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cvt::tunewright
{

struct ExportChoices
{
    bool loop = false;
    int repeats = 4;
    ExportFormat format = ExportFormat::wav24;
};

class ExportAudioDialog final : public juce::Component
{
public:
    // `loopAvailable`: an A-B loop is set, so "A-B Loop" can be chosen.
    ExportAudioDialog (bool loopAvailable, const ExportChoices& initial);

    ExportChoices getChoices() const;
    juce::ComboBox& getRangeBox() noexcept { return range; }
    juce::ComboBox& getFormatBox() noexcept { return format; }
    juce::ComboBox& getBitDepthBox() noexcept { return bitDepth; }
    juce::Slider& getRepeatsSlider() noexcept { return repeats; }
    juce::TextButton& getExportButton() noexcept { return exportButton; }

    std::function<void (const ExportChoices&)> onExport;

    void resized() override;

private:
    void updateEnabled();

    juce::Label rangeLabel { {}, "Export" }, formatLabel { {}, "Format" }, depthLabel { {}, "Bit depth" },
        repeatsLabel { {}, "Times" };
    juce::ComboBox range, format, bitDepth;
    juce::Slider repeats { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };
    juce::TextButton exportButton { juce::String::fromUTF8 ("Export\xe2\x80\xa6") };
};

// The file pattern and a file name for the chooser: "*.flac", "song.flac".
juce::String exportChooserPattern (ExportFormat format);

} // namespace cvt::tunewright
