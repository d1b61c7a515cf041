/*
 * Paints a rounded strip with a progress bar and a one-line caption made of the verb, the file
 * name and the rounded percent, beside a Cancel button that forwards to onCancel. The owner calls
 * show on each tick and hides the strip itself; setTheme only recolours it.
 */
#include "ui/editor/LoadingStrip.h"

namespace cvt::tunewright
{

LoadingStrip::LoadingStrip()
{
    cancelButton.onClick = [this] { if (onCancel) onCancel(); };
    cancelButton.setTooltip ("Stop reading and keep what was open");
    addAndMakeVisible (cancelButton);
}

void LoadingStrip::show (const juce::String& fileName, float newProgress, const juce::String& verb)
{
    // Progress is clamped to 0..1 before rounding: 0.404 shows 40, and 1.3 shows 100.
    const auto percent = juce::roundToInt (100.0f * juce::jlimit (0.0f, 1.0f, newProgress));
    const auto newText = verb + " " + fileName + juce::String::fromUTF8 ("\xe2\x80\xa6 ")
                         + juce::String (percent) + " %";
    // A call with the same caption and nearly the same progress while visible returns early, so a
    // tick without news does not repaint.
    if (newText == text && std::abs (newProgress - progress) < 0.001f && isVisible())
        return;
    text = newText;
    progress = juce::jlimit (0.0f, 1.0f, newProgress);
    setVisible (true);
    repaint();
}

void LoadingStrip::setTheme (const ThemePalette& palette)
{
    background = palette.panelRaised.withAlpha (0.95f);
    bar = palette.accentCyan;
    ink = palette.textPrimary;
    repaint();
}

void LoadingStrip::paint (juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat();
    g.setColour (background);
    g.fillRoundedRectangle (area, 6.0f);

    // The bar and caption keep clear of the Cancel button plus 10 pixels. The bar is 5 pixels tall
    // and raised 5 above the bottom edge, and its filled part is progress times the track width.
    auto track = area.reduced (10.0f, 0.0f).withTrimmedRight ((float) cancelButton.getWidth() + 10.0f);
    auto barArea = track.removeFromBottom (5.0f).translated (0.0f, -5.0f);
    g.setColour (bar.withAlpha (0.25f));
    g.fillRoundedRectangle (barArea, 2.5f);
    g.setColour (bar);
    g.fillRoundedRectangle (barArea.withWidth (barArea.getWidth() * progress), 2.5f);

    g.setColour (ink);
    g.setFont (juce::FontOptions (12.5f));
    g.drawFittedText (text, track.toNearestInt(), juce::Justification::centredLeft, 1);
}

void LoadingStrip::resized()
{
    cancelButton.setBounds (getLocalBounds().removeFromRight (80).reduced (6, 6));
}

} // namespace cvt::tunewright
