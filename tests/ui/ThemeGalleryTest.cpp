// A gallery of the theme for judging it by eye: palette, buttons in their states,
// toggles, swatches, the colour wheel, work-area panels at several brightness
// values, chord colours and the artwork. Written as a PNG when the environment
// variable TUNEWRIGHT_THEME_GALLERY names the file; skipped otherwise.
#include "ui/visualiser/ColourWheelComponent.h"
#include "ui/theme/NeonLookAndFeel.h"
#include "ui/theme/ThemeAssets.h"
#include "ThemeTestSupport.h"

#include <memory>
#include <vector>

namespace cvt::tunewright
{
namespace
{
// Used for the "coral" row of the state grid.
const juce::Colour coral { 0xffff6b70 };

// The constructor places child buttons, labels, toggles and wheels at fixed positions. paint draws
// the palette strip, panels, chord chips and artwork beneath them. Every child is created through
// button or label, or added to owned directly, so the destructor can reach it.
class Gallery : public juce::Component
{
public:
    Gallery()
    {
        // Children that set no look-and-feel of their own draw with the parent's, so this one
        // setting styles most of the gallery.
        setLookAndFeel (&neon);
        // Two more look-and-feels with other accent hues and brightness values, used only by the
        // last two rows of the state grid.
        otherAccent.setTheme (ThemePalette::withAccent (0.52f, 1.0f));
        warmAccent.setTheme (ThemePalette::withAccent (0.08f, 0.5f));
        // All bounds below are absolute positions on this 1280 × 960 canvas.
        setSize (1280, 960);

        // Transport row, coloured as the transport bar colours it.
        int x = 44;
        // x moves by each width plus a 6-pixel gap. Starting at 44, the four buttons land at 44,
        // 104, 162 and 236, which leaves x at 296.
        for (auto [text, width, colour] : { std::tuple { "-5s", 54, palette.primaryAccent() },
                                            std::tuple { "Stop", 52, palette.primaryAccent() },
                                            std::tuple { "Pause", 68, palette.accentCyan },
                                            std::tuple { "+5s", 54, palette.primaryAccent() } })
        {
            button (text, { x, 92, width, 32 }, colour);
            x += width + 6;
        }
        label ("01:23 / 04:56", { x + 8, 92, 120, 32 }, juce::Justification::centred, 14.5f, true);
        // Moves past the 8-pixel gap, the 120-pixel time label and 14 more pixels. From 296 this
        // reaches 438, so Set A sits at 438, Set B at 500 and Loop at 562.
        x += 8 + 120 + 14;
        for (auto [text, width] : { std::pair { "Set A", 56 }, std::pair { "Set B", 56 } })
        {
            button (text, { x, 92, width, 32 }, palette.primaryAccent());
            x += width + 6;
        }
        // Toggled on so the transport row also shows the toggled look.
        button ("Loop", { x, 92, 58, 32 }, palette.accentCyan).setToggleState (true, juce::dontSendNotification);

        // States: rows by colour, columns by state.
        const char* states[] { "normal", "mouse over", "pressed", "disabled", "toggled on" };
        // Each header is 100 wide at 190 + 110c, and each button below it is 90 wide at 195 +
        // 110c. Both are centred on 240 + 110c.
        for (int c = 0; c < 5; ++c)
            label (states[c], { 190 + c * 110, 160, 100, 16 }, juce::Justification::centred, 12.0f);
        // Each row gives a name, button text, colour and look-and-feel. nullptr leaves the button
        // on the gallery's neon. "Play" is given no colour, so only its text can mark it active.
        const std::tuple<const char*, const char*, juce::Colour, juce::LookAndFeel*> rows[] {
            { "no colour", "Import", juce::Colours::transparentBlack, nullptr },
            { "coral", "Clear", coral, nullptr },
            { "Play (active)", "Play", juce::Colours::transparentBlack, nullptr },
            { "accent 0.52", "Stems", juce::Colours::transparentBlack, &otherAccent },
            { "accent 0.08 dim", "Reset", juce::Colours::transparentBlack, &warmAccent },
        };
        for (int r = 0; r < 5; ++r)
        {
            const auto& [name, text, colour, lookAndFeel] = rows[r];
            // Rows are 40 pixels apart from 182, so the fifth row sits at 342, above the toggles
            // at 392.
            const int y = 182 + r * 40;
            label (name, { 40, y, 140, 30 }, juce::Justification::centredLeft, 12.5f);
            for (int c = 0; c < 5; ++c)
            {
                auto& b = button (text, { 195 + c * 110, y, 90, 30 }, colour);
                // Passing nullptr clears any per-button look-and-feel, which leaves the inherited
                // one.
                b.setLookAndFeel (lookAndFeel);
                // Each column forces one state directly, without any mouse input, so all five
                // states show at once.
                if (c == 1) b.setState (juce::Button::buttonOver);
                if (c == 2) b.setState (juce::Button::buttonDown);
                if (c == 3) b.setEnabled (false);
                if (c == 4) b.setToggleState (true, juce::dontSendNotification);
            }
        }

        // Toggles and swatches.
        label ("toggles", { 40, 392, 140, 24 }, juce::Justification::centredLeft, 12.5f);
        for (int c = 0; c < 4; ++c)
        {
            // Toggles are kept in owned too, so the destructor also clears their look-and-feel.
            auto t = std::make_unique<juce::ToggleButton> ("Auto lyrics");
            t->setBounds (190 + c * 140, 392, 130, 24);
            // Only column 1 is unticked. Columns 2 and 3 show hover and disabled while ticked.
            t->setToggleState (c != 1, juce::dontSendNotification);
            if (c == 2) t->setState (juce::Button::buttonOver);
            if (c == 3) t->setEnabled (false);
            addAndMakeVisible (*t);
            owned.push_back (std::move (t));
        }
        label ("swatches", { 40, 432, 140, 28 }, juce::Justification::centredLeft, 12.5f);
        int sx = 195;
        // Four 28-pixel swatches 36 apart from 195, which leaves sx at 339.
        for (auto colour : { palette.accentMagenta, palette.accentViolet, palette.accentCyan, palette.accentCoral })
        {
            button ("", { sx, 432, 28, 28 }, colour);
            sx += 36;
        }
        // After a 20-pixel gap come a hovered swatch at 359 and a disabled one at 395, with their
        // caption at 431.
        button ("", { sx + 20, 432, 28, 28 }, palette.accentCyan).setState (juce::Button::buttonOver);
        button ("", { sx + 56, 432, 28, 28 }, palette.accentCoral).setEnabled (false);
        label ("over / disabled", { sx + 92, 432, 120, 28 }, juce::Justification::centredLeft, 12.0f);

        // Colour wheels: default, and another hue with low brightness.
        wheels[0].setBounds (800, 170, 170, 170);
        // This wheel is 40 pixels smaller and 20 pixels lower, so both wheel centres sit at y =
        // 255.
        wheels[1].setBounds (1000, 190, 130, 130);
        wheels[1].setHue (0.5f);
        wheels[1].setBrightness (0.4f);
        for (auto& w : wheels)
            addAndMakeVisible (w);
        label ("hue 0.75, brightness 0.85", { 790, 345, 190, 16 }, juce::Justification::centred, 12.0f);
        label ("hue 0.5, brightness 0.4", { 975, 345, 180, 16 }, juce::Justification::centred, 12.0f);
    }

    // Every child's look-and-feel and the gallery's own are cleared here, before the members are
    // destroyed. None then still refers to neon, otherAccent or warmAccent as they go.
    ~Gallery() override
    {
        for (auto& c : owned)
            c->setLookAndFeel (nullptr);
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        // paint runs before the children draw, so everything here lies behind the buttons and
        // labels.
        g.fillAll (palette.background);
        g.setColour (palette.textPrimary);
        g.setFont (juce::FontOptions (22.0f, juce::Font::bold));
        g.drawText ("Tunewright theme", 40, 14, 400, 30, juce::Justification::centredLeft);

        // Palette strip.
        const std::pair<const char*, juce::Colour> colours[] {
            { "background", palette.background }, { "panel", palette.panel }, { "panelRaised", palette.panelRaised },
            { "outline", palette.outline }, { "textPrimary", palette.textPrimary }, { "textSecondary", palette.textSecondary },
            { "textMuted", palette.textMuted }, { "violet", palette.accentViolet }, { "magenta", palette.accentMagenta },
            { "cyan", palette.accentCyan }, { "coral", palette.accentCoral }, { "amber", palette.accentAmber },
            { "primaryAccent", palette.primaryAccent() },
        };
        // 13 swatches 63 apart from x = 440. The last starts at 1196 and ends at 1250, inside the
        // 1280-pixel width.
        int x = 440;
        g.setFont (juce::FontOptions (10.0f));
        for (const auto& [name, colour] : colours)
        {
            g.setColour (colour);
            g.fillRoundedRectangle ({ (float) x, 14.0f, 54.0f, 22.0f }, 4.0f);
            g.setColour (palette.outline);
            g.drawRoundedRectangle ({ (float) x, 14.0f, 54.0f, 22.0f }, 4.0f, 1.0f);
            g.setColour (palette.textSecondary);
            // The name box is 62 wide, starting 4 pixels left of the 54-wide swatch, so it stays
            // centred under it.
            g.drawText (name, x - 4, 38, 62, 12, juce::Justification::centred);
            x += 63;
        }

        // The transport bar's panel behind its buttons.
        ThemeAssets::drawWorkAreaBackground (g, { 30.0f, 84.0f, 600.0f, 48.0f }, 8.0f, palette, 0.65f, 0.44f);

        // Work-area cards at three brightness values.
        int cx = 40;
        // Each card keeps the palette's own hue, so only brightness differs. The cards sit at 40,
        // 280 and 520.
        for (float brightness : { 0.35f, 0.85f, 1.0f })
        {
            auto card = ThemePalette::withAccent (palette.hue, brightness);
            ThemeAssets::drawWorkAreaBackground (g, { (float) cx, 480.0f, 220.0f, 150.0f }, 10.0f, card, 0.65f, 0.44f);
            g.setColour (juce::Colours::white.withAlpha (0.88f));
            g.setFont (juce::FontOptions (11.5f, juce::Font::bold));
            // juce::String with 2 decimal places prints, for example, "0.35".
            g.drawText ("CARD  brightness " + juce::String (brightness, 2), cx + 12, 490, 200, 16, juce::Justification::centredLeft);
            g.setColour (palette.textSecondary);
            g.setFont (juce::FontOptions (12.5f));
            g.drawText ("Secondary text on the panel", cx + 12, 512, 200, 16, juce::Justification::centredLeft);
            cx += 240;
        }

        // Two rows of 12 chips plus a third row of examples, 1200 pixels wide.
        paintChordLane (g, { 40, 660, 1200, 80 });

        // Artwork: the visualiser ring on a visualiser-like panel, the header logo, the raw texture.
        ThemeAssets::drawWorkAreaBackground (g, { 780.0f, 380.0f, 460.0f, 260.0f }, 12.0f, palette, 0.54f, 0.52f);
        const auto ring = ThemeAssets::getRoundWaveformImage();
        // The ring's 250-pixel box is centred at y = 510. The 18-pixel caption at 500 spans 500 to
        // 518, so it sits in the ring's clear centre.
        g.drawImage (ring, { 890.0f, 385.0f, 250.0f, 250.0f }, juce::RectanglePlacement::centred);
        g.setColour (palette.textPrimary);
        g.setFont (juce::FontOptions (13.0f, juce::Font::bold));
        g.drawText ("100% SPEED", 890, 500, 250, 18, juce::Justification::centred);

        ThemeAssets::drawWorkAreaBackground (g, { 40.0f, 760.0f, 560.0f, 62.0f }, 0.0f, palette, 0.65f, 0.44f);
        g.setColour (palette.textSecondary);
        g.setFont (juce::FontOptions (13.5f));
        g.drawText ("TUNEWRIGHT", 52, 770, 120, 42, juce::Justification::centredLeft);
        const auto logo = ThemeAssets::getBrandLogoImage();
        // The logo is drawn at the header's 126 × 42 box, then at twice that size to show its
        // detail.
        g.drawImage (logo, { 257.0f, 770.0f, 126.0f, 42.0f }, juce::RectanglePlacement::centred);
        g.drawImage (logo, { 640.0f, 760.0f, 252.0f, 84.0f }, juce::RectanglePlacement::centred);

        const auto texture = ThemeAssets::getMainBackgroundImage();
        g.drawImage (texture, { 930.0f, 760.0f, 288.0f, 180.0f }, juce::RectanglePlacement::centred);
        g.setColour (palette.textMuted);
        g.setFont (juce::FontOptions (11.0f));
        // The caption sits 14 pixels above the texture.
        g.drawText ("raw texture", 930, 760 - 14, 288, 12, juce::Justification::centredLeft);
    }

private:
    // Creates the button, hands ownership to owned, and returns a reference so callers can set its
    // state. The reference stays valid as the vector grows, because the vector holds unique_ptrs,
    // not the buttons themselves.
    juce::TextButton& button (const juce::String& text, juce::Rectangle<int> bounds, juce::Colour colour)
    {
        auto b = std::make_unique<juce::TextButton> (text);
        b->setBounds (bounds);
        b->setColour (juce::TextButton::buttonColourId, colour);
        addAndMakeVisible (*b);
        auto& ref = *b;
        owned.push_back (std::move (b));
        return ref;
    }

    // The label's text is set explicitly to white, and the text doubles as its component name.
    void label (const juce::String& text, juce::Rectangle<int> bounds, juce::Justification justification, float height,
                bool bold = false)
    {
        auto l = std::make_unique<juce::Label> (text, text);
        l->setBounds (bounds);
        l->setJustificationType (justification);
        l->setFont (juce::FontOptions (height, bold ? juce::Font::bold : juce::Font::plain));
        l->setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (*l);
        owned.push_back (std::move (l));
    }

    // Chord chips styled like the timeline's chord lane.
    void paintChordLane (juce::Graphics& g, juce::Rectangle<int> area)
    {
        const char* roots[] { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
        // 1200 / 12.5 = 96 pixels per chip slot. 12 chips fill 1152 pixels, and each chip is 92
        // wide, leaving a 4-pixel gap.
        const float width = (float) area.getWidth() / 12.5f;
        for (int row = 0; row < 2; ++row)
        {
            for (int i = 0; i < 12; ++i)
            {
                const auto name = juce::String (roots[i]) + (row == 1 ? "m" : "");
                // Only E major, index 4 in the first row, is drawn in the active style.
                const bool active = (i == 4 && row == 0);
                // Row 0 holds the majors and row 1 the minors, 26 pixels lower.
                paintChordChip (g, name, { (float) area.getX() + (float) i * width, (float) area.getY() + (float) row * 26.0f, width - 4.0f, 17.0f }, active);
            }
        }
        // The third row, 52 pixels down, shows a no-chord label and two extended chords. By the
        // chord colour test, these should come out muted, C's colour and D minor's tint.
        paintChordChip (g, "N.C.", { (float) area.getX(), (float) area.getY() + 52.0f, width - 4.0f, 17.0f }, false);
        paintChordChip (g, "Cmaj7", { (float) area.getX() + width, (float) area.getY() + 52.0f, width - 4.0f, 17.0f }, false);
        paintChordChip (g, "Dm7b5", { (float) area.getX() + 2.0f * width, (float) area.getY() + 52.0f, width - 4.0f, 17.0f }, false);
    }

    void paintChordChip (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> box, bool active)
    {
        // Colour comes from the same chordColourForLabel that ThemeChordColourTest checks.
        const auto colour = ThemeAssets::chordColourForLabel (name, palette);
        g.setColour (colour.withAlpha (active ? 0.56f : 0.24f));
        g.fillRoundedRectangle (box, 3.5f);
        g.setColour (colour.withAlpha (active ? 1.0f : 0.85f));
        g.drawRoundedRectangle (box, 3.5f, active ? 1.6f : 1.0f);
        g.setColour (juce::Colours::white.withAlpha (active ? 1.0f : 0.92f));
        g.setFont (juce::FontOptions (11.5f, juce::Font::bold));
        // The text box is inset 3 pixels on each side. The final true lets drawText shorten a name
        // that is too wide with an ellipsis.
        g.drawText (name, box.withTrimmedLeft (3.0f).withWidth (box.getWidth() - 6.0f), juce::Justification::centred, true);
    }

    ThemePalette palette;
    // neon styles the gallery. otherAccent and warmAccent serve only the two accent rows.
    NeonButtonLookAndFeel neon, otherAccent, warmAccent;
    // Declared after the look-and-feels, so these children are destroyed before them.
    std::vector<std::unique_ptr<juce::Component>> owned;
    ColourWheelComponent wheels[2];
};

TEST (ThemeGallery, WritesPngWhenAsked)
{
    // An empty variable means no file was asked for, and the test skips.
    const auto target = juce::SystemStats::getEnvironmentVariable ("TUNEWRIGHT_THEME_GALLERY", {});
    if (target.isEmpty())
        GTEST_SKIP() << "set TUNEWRIGHT_THEME_GALLERY to a .png path to write the gallery";

    Gallery gallery;
    const auto image = test::paintedComponent (gallery);
    const juce::File file (target);
    // The old file is deleted first, because juce::FileOutputStream appends to a file that already
    // exists.
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    // ASSERT stops here when the stream did not open, so the PNG writer never gets a bad stream.
    ASSERT_TRUE (out.openedOk()) << target;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
} // namespace
} // namespace cvt::tunewright
