// NeonButtonLookAndFeel; see NeonLookAndFeel.h. The drawing itself lives in
// NeonButtonDrawing so that it can be used and tested without juce buttons.
#include "ui/theme/NeonLookAndFeel.h"

#include "ui/theme/NeonButtonDrawing.h"

namespace cvt::tunewright
{

// Delegates to the palette constructor, so a default-built look-and-feel goes through setTheme
// with the default palette like any other.
NeonButtonLookAndFeel::NeonButtonLookAndFeel() : NeonButtonLookAndFeel (ThemePalette {})
{
}

NeonButtonLookAndFeel::NeonButtonLookAndFeel (const ThemePalette& initial)
{
    // Must run here, not lazily: until setTheme runs, every colour id still holds the
    // LookAndFeel_V4 defaults, and buttons would not get the transparent "no own colour" markers.
    setTheme (initial);
}

void NeonButtonLookAndFeel::setTheme (const ThemePalette& newPalette)
{
    palette = newPalette;
    const auto accent = palette.primaryAccent();

    // The nine colours fill the juce ColourScheme slots in its order: window background, widget
    // background, menu background, outline, default text, default fill, highlighted text,
    // highlighted fill, menu text. setColourScheme rewrites many colour ids at once, so every
    // setColour call below must come after it or it would be overwritten.
    setColourScheme ({ palette.background, palette.panelRaised, palette.panel, palette.outline,
                       palette.textPrimary, accent, juce::Colours::white, accent.withAlpha (0.45f),
                       palette.textPrimary });

    const auto transparent = juce::Colours::transparentBlack;
    // Transparent is the marker ownButtonColour returns for a button that never set a colour;
    // neonButtonBaseColour then falls back to cyan when active, else the accent.
    setColour (juce::TextButton::buttonColourId, transparent);
    setColour (juce::TextButton::buttonOnColourId, transparent);
    setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    setColour (juce::ToggleButton::tickColourId, palette.accentCyan);
    setColour (juce::ToggleButton::tickDisabledColourId, palette.textMuted);

    setColour (juce::Label::textColourId, palette.textPrimary);
    setColour (juce::Slider::thumbColourId, juce::Colours::white);
    setColour (juce::Slider::trackColourId, accent);
    setColour (juce::Slider::backgroundColourId, palette.outline);

    setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    setColour (juce::TextEditor::textColourId, juce::Colours::white);
    setColour (juce::TextEditor::outlineColourId, accent.withAlpha (0.85f));
    setColour (juce::TextEditor::focusedOutlineColourId, accent);
    setColour (juce::TextEditor::highlightColourId, accent.withAlpha (0.4f));
    setColour (juce::CaretComponent::caretColourId, juce::Colours::white);

    setColour (juce::ScrollBar::thumbColourId, accent.withAlpha (0.6f));
    setColour (juce::TooltipWindow::backgroundColourId, palette.panelRaised);
    setColour (juce::TooltipWindow::textColourId, palette.textPrimary);
    setColour (juce::TooltipWindow::outlineColourId, palette.outline);
    setColour (juce::PopupMenu::backgroundColourId, palette.panel);
    setColour (juce::PopupMenu::textColourId, palette.textPrimary);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha (0.35f));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::AlertWindow::backgroundColourId, palette.panel);
    setColour (juce::AlertWindow::textColourId, palette.textPrimary);
    setColour (juce::AlertWindow::outlineColourId, accent.withAlpha (0.55f));
}

// findColour falls back through the button, its parents and this look-and-feel. For example, a
// toggled-on button that set only buttonColourId to red fails the isColourSpecified test and still
// glows red, not transparent.
juce::Colour NeonButtonLookAndFeel::ownButtonColour (const juce::Button& button)
{
    if (button.getToggleState() && button.isColourSpecified (juce::TextButton::buttonOnColourId))
        return button.findColour (juce::TextButton::buttonOnColourId);
    return button.findColour (juce::TextButton::buttonColourId);
}

// The comparison is exact and case-sensitive, so "play" or a translated label does not count as
// active.
bool NeonButtonLookAndFeel::isActiveButton (const juce::Button& button)
{
    const auto text = button.getButtonText();
    return button.getToggleState() || text == "Play" || text == "Pause";
}

// The backgroundColour argument is ignored; the colour comes from ownButtonColour instead. A
// button with empty text is treated as a colour swatch.
void NeonButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                  bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The braces fill NeonButtonState in field order: own colour, active, enabled, over, down.
    const NeonButtonState state { ownButtonColour (button), isActiveButton (button), button.isEnabled(),
                                  shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown };
    const auto bounds = button.getLocalBounds().toFloat();
    if (button.getButtonText().isEmpty())
        drawSwatchButtonBackground (g, bounds, state);
    else
        drawNeonButtonBackground (g, bounds, state, palette);
}

// The highlight and down flags are unused; the label changes only with the enabled state.
void NeonButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    drawNeonButtonText (g, button.getLocalBounds(), button.getButtonText(),
                        getTextButtonFont (button, button.getHeight()), button.isEnabled());
}

void NeonButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto bounds = button.getLocalBounds().toFloat();
    // jmax keeps the font height at least 1 for a zero-height or tiny toggle, while otherwise
    // following the neonToggleFontHeight rule that drawNeonToggle expects.
    const juce::Font font (withDefaultMetrics (juce::FontOptions (juce::jmax (1.0f, neonToggleFontHeight (bounds.getHeight())))));
    // A toggle passes a default (transparent) own colour, so it always takes the accent rule;
    // active is just its toggle state.
    const NeonButtonState state { {}, button.getToggleState(), button.isEnabled(),
                                  shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown };
    drawNeonToggle (g, bounds, button.getButtonText(), font, button.getToggleState(), state, palette);
}

} // namespace cvt::tunewright
