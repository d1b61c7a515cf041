#include "app/ViewChoices.h"

namespace cvt::tunewright
{

SelectedView selectedViewFromText (const juce::String& word)
{
    if (word.isEmpty() || word == "player")
        return SelectedView::player;
    if (word == "lyrics")
        return SelectedView::lyrics;
    if (word == "stems")
        return SelectedView::stems;
    return SelectedView::unknown;
}

juce::String toText (SelectedView view)
{
    switch (view)
    {
        case SelectedView::player: return "player";
        case SelectedView::lyrics: return "lyrics";
        case SelectedView::stems: return "stems";
        case SelectedView::unknown: break;
    }
    return {};
}

KeyboardPreset keyboardPresetFromText (const juce::String& word)
{
    if (word == "media")
        return KeyboardPreset::media;
    if (word == "disabled")
        return KeyboardPreset::disabled;
    return KeyboardPreset::standard;
}

juce::String toText (KeyboardPreset preset)
{
    switch (preset)
    {
        case KeyboardPreset::standard: break;
        case KeyboardPreset::media: return "media";
        case KeyboardPreset::disabled: return "disabled";
    }
    return "default";
}

} // namespace cvt::tunewright
