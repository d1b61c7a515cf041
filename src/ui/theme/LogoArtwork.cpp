// ThemeArtwork::renderBrandLogo: the maker's wordmark shown in the editor header.
#include "ui/theme/ThemeArtwork.h"

namespace cvt::tunewright::ThemeArtwork
{

juce::Image renderBrandLogo (int width, int height)
{
    // Sizes below 24x12 are raised to that minimum, which leaves room for the emblem and the text.
    width = juce::jmax (24, width);
    height = juce::jmax (12, height);
    // true clears the image to transparent before drawing.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    const auto bounds = image.getBounds().toFloat();
    // The emblem is 80% of the height and centred half a height from the left edge. For a height
    // of 40 it is a 32-pixel square centred at (20, 20).
    const float emblemSize = bounds.getHeight() * 0.8f;
    const auto emblem = juce::Rectangle<float> (emblemSize, emblemSize)
                            .withCentre ({ bounds.getX() + bounds.getHeight() * 0.5f, bounds.getCentreY() });

    // Emblem: an open ring (a "C") in the accent gradient around three level bars.
    juce::ColourGradient gradient (juce::Colour (0xff00d5f5), emblem.getTopLeft(), juce::Colour (0xffec26cc),
                                   emblem.getBottomRight(), false);
    // A third stop halfway along the diagonal gradient.
    gradient.addColour (0.5, juce::Colour (0xff8a3ffc));
    g.setGradientFill (gradient);
    // The radius is reduced by the full stroke width, so the stroke's outer edge stays inside the
    // emblem square.
    const float stroke = emblemSize * 0.11f;
    juce::Path ring;
    // The arc runs from 35 to 325 degrees, which leaves a 70-degree opening.
    ring.addCentredArc (emblem.getCentreX(), emblem.getCentreY(), emblemSize * 0.5f - stroke, emblemSize * 0.5f - stroke,
                        0.0f, juce::degreesToRadians (35.0f), juce::degreesToRadians (325.0f), true);
    g.strokePath (ring, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (juce::Colours::white);
    const float barWidth = emblemSize * 0.085f;
    const float heights[] { 0.22f, 0.42f, 0.3f };
    for (int i = 0; i < 3; ++i)
    {
        const float barHeight = emblemSize * heights[i];
        // The three bars are centred at -1.9, 0 and +1.9 bar widths from the emblem's centre.
        const float x = emblem.getCentreX() + ((float) i - 1.0f) * barWidth * 1.9f;
        g.fillRoundedRectangle (juce::Rectangle<float> (barWidth, barHeight).withCentre ({ x, emblem.getCentreY() }),
                                barWidth * 0.5f);
    }

    // Wordmark, letter-spaced and scaled to the room right of the emblem.
    const auto textArea = bounds.withLeft (emblem.getRight() + bounds.getHeight() * 0.16f).reduced (0.0f, bounds.getHeight() * 0.18f);
    const juce::String word ("CORVANTIS");
    // Starts at 78% of the text area's height, with extra letter spacing.
    auto font = juce::Font (juce::FontOptions (textArea.getHeight() * 0.78f, juce::Font::bold).withKerningFactor (0.12f));
    const float natural = juce::GlyphArrangement::getStringWidth (font, word);
    // Shrinks the height in proportion to the width. Example: a natural width of 200 in 150 pixels
    // scales the height by 0.75.
    if (natural > textArea.getWidth())
        font = font.withHeight (font.getHeight() * textArea.getWidth() / natural);
    g.setFont (font);
    g.drawText (word, textArea, juce::Justification::centredLeft, false);

    // A thin accent underline beneath the word.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff00d5f5), textArea.getBottomLeft(),
                                             juce::Colour (0x00ec26cc), textArea.getBottomRight(), false));
    // The underline sits 2 pixels below the text area and is at least 1 pixel thick. The end
    // colour's alpha byte is zero, so the line fades out toward the right.
    g.fillRect (textArea.withTop (textArea.getBottom() + 2.0f).withHeight (juce::jmax (1.0f, bounds.getHeight() * 0.035f)));
    return image;
}

} // namespace cvt::tunewright::ThemeArtwork
