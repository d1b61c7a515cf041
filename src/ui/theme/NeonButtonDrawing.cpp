// The neon button drawing functions; see NeonButtonDrawing.h.
#include "ui/theme/NeonButtonDrawing.h"

namespace cvt::tunewright
{
namespace
{
// Insets by 1 pixel, or by half the size when that is smaller, so tiny bounds collapse to zero
// instead of going negative.
juce::Rectangle<float> buttonBody (juce::Rectangle<float> bounds)
{
    return bounds.reduced (juce::jmin (1.0f, bounds.getWidth() * 0.5f), juce::jmin (1.0f, bounds.getHeight() * 0.5f));
}

// 35% of the body height, capped at 7: a 14-pixel body gets 4.9, and a 30-pixel body gets 7.
float bodyCornerRadius (juce::Rectangle<float> body)
{
    return juce::jmin (0.35f * body.getHeight(), 7.0f);
}
} // namespace

// Alpha is on a 0 to 255 scale here. A colour that passes both checks is made fully opaque.
juce::Colour neonButtonBaseColour (const NeonButtonState& state, const ThemePalette& palette)
{
    // A colour that is nearly transparent or nearly black would leave the button
    // without a visible rim on the black body.
    if (state.ownColour.getAlpha() > 10 && state.ownColour.getPerceivedBrightness() > 0.18f)
        return state.ownColour.withAlpha (1.0f);
    return state.active ? palette.accentCyan : palette.primaryAccent();
}

void drawNeonButtonBackground (juce::Graphics& g, juce::Rectangle<float> bounds, const NeonButtonState& state,
                               const ThemePalette& palette)
{
    const auto body = buttonBody (bounds);
    if (! (body.getWidth() > 0.0f && body.getHeight() > 0.0f))
        return;
    const float radius = bodyCornerRadius (body);

    juce::Colour glow, fill;
    // A pressed button ignores its own colour and uses a fixed dark fill with a brightened cyan
    // glow.
    if (state.down)
    {
        glow = palette.accentCyan.brighter (0.25f);
        fill = juce::Colour (0xff0a0d16);
    }
    else
    {
        const auto base = neonButtonBaseColour (state, palette);
        glow = state.over ? base.brighter (0.2f) : base;
        fill = juce::Colours::black;
    }

    // The glow is faint when disabled and strongest under the mouse.
    const float glowAlpha = ! state.enabled ? 0.08f : (state.over ? 0.32f : 0.18f);
    g.setColour (glow.withAlpha (glowAlpha));
    // The halo is drawn before the fill, so the fill covers its inner half and only a soft outer
    // edge shows.
    g.drawRoundedRectangle (body.expanded (0.8f), radius + 0.5f, 2.4f);

    g.setColour (fill);
    g.fillRoundedRectangle (body, radius);

    // The rim is drawn last, over the fill, and is thicker when the mouse is over the button or it
    // is active.
    g.setColour (glow.withAlpha (state.enabled ? 0.95f : 0.35f));
    g.drawRoundedRectangle (body, radius, (state.over || state.active) ? 1.9f : 1.5f);
}

void drawSwatchButtonBackground (juce::Graphics& g, juce::Rectangle<float> bounds, const NeonButtonState& state)
{
    const auto body = buttonBody (bounds);
    if (! (body.getWidth() > 0.0f && body.getHeight() > 0.0f))
        return;
    const float radius = bodyCornerRadius (body);

    const auto colour = state.ownColour;
    // A disabled swatch keeps its hue at 40% of its alpha.
    g.setColour (state.enabled ? colour : colour.withMultipliedAlpha (0.4f));
    g.fillRoundedRectangle (body, radius);

    g.setColour (juce::Colours::white.withAlpha (state.over ? 0.9f : 0.45f));
    g.drawRoundedRectangle (body, radius, 1.2f);
}

namespace
{
juce::Rectangle<int> labelArea (juce::Rectangle<int> bounds)
{
    // Horizontal inset of a sixth of the width, capped at 6: 74 pixels gives 62 for the label, and
    // 30 gives 20.
    return bounds.reduced (juce::jmin (bounds.getWidth() / 6, 6), 0);
}
} // namespace

void drawNeonButtonText (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& text,
                         const juce::Font& font, bool enabled)
{
    // A button too small to have a body gets no label either.
    if (text.isEmpty() || bounds.getWidth() <= 2 || bounds.getHeight() <= 2)
        return;
    g.setFont (font);
    g.setColour (juce::Colours::white.withAlpha (enabled ? 1.0f : 0.42f));
    // A label a little too wide for its button ("Waveform" in 74 pixels with
    // some system fonts) is narrowed slightly rather than cut to "Wavefo...".
    g.drawFittedText (text, labelArea (bounds), juce::Justification::centred, 2, neonLabelMinimumHorizontalScale);
}

bool neonLabelFits (juce::Rectangle<int> bounds, const juce::String& text, const juce::Font& font)
{
    // True when the text, at the minimum horizontal scale, fits the label area's width on a single
    // line.
    return juce::GlyphArrangement::getStringWidth (font, text) * neonLabelMinimumHorizontalScale
           <= (float) labelArea (bounds).getWidth();
}

float neonToggleFontHeight (float height)
{
    // 62% of the height, capped at 14.5: a 20-pixel toggle gets 12.4, and a 26-pixel row reaches
    // the cap.
    return juce::jmin (0.62f * height, 14.5f);
}

float neonToggleBoxSize (float height)
{
    // The box is 15% larger than the font, so a 26-pixel row gets a box about 16.7 pixels square.
    return 1.15f * neonToggleFontHeight (height);
}

void drawNeonToggle (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text,
                     const juce::Font& font, bool ticked, const NeonButtonState& state,
                     const ThemePalette& palette)
{
    if (! (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f))
        return;

    const float s = neonToggleBoxSize (bounds.getHeight());
    // The box sits 2 pixels in from the left and is centred vertically.
    const auto box = juce::Rectangle<float> (bounds.getX() + 2.0f, bounds.getCentreY() - 0.5f * s, s, s);

    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (box, 4.0f);

    const auto rim = ticked ? palette.accentCyan : palette.primaryAccent();
    g.setColour (rim.withAlpha ((state.over || state.down) ? 1.0f : 0.85f));
    g.drawRoundedRectangle (box, 4.0f, 1.5f);

    if (ticked)
    {
        const float x = box.getX(), y = box.getY();
        juce::Path tick;
        // The tick's points are fractions of the box size, so it scales with the box.
        tick.startNewSubPath (x + 0.24f * s, y + 0.5f * s);
        tick.lineTo (x + 0.44f * s, y + s - 0.26f * s);
        tick.lineTo (x + s - 0.22f * s, y + 0.26f * s);
        g.setColour (juce::Colours::white);
        g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    if (text.isEmpty())
        return;
    const float textLeft = box.getRight() + 7.0f;
    // Width is clamped at zero when the box leaves no room for text.
    const float textWidth = juce::jmax (0.0f, bounds.getRight() - 2.0f - textLeft);
    g.setFont (font);
    g.setColour (juce::Colours::white.withAlpha (state.enabled ? 0.96f : 0.45f));
    // One line at a minimum scale of 1, so long text is cut short rather than squeezed.
    g.drawFittedText (text, juce::Rectangle<float> (textLeft, bounds.getY(), textWidth, bounds.getHeight()).toNearestInt(),
                      juce::Justification::centredLeft, 1, 1.0f);
}

} // namespace cvt::tunewright
