// The status banner over the top of the work area: one sentence, in the
// accent colour or, for an error, in coral, shown for 120 editor ticks (four
// seconds) or until Escape dismisses it. The editor places it and counts it
// down on its timer.
#pragma once

#include "ui/theme/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvt::tunewright
{

class StatusBanner : public juce::Label
{
public:
    static constexpr int shownTicks = 120;

    StatusBanner();

    void show (const juce::String& text, bool isError, const ThemePalette& palette);
    // A banner being shown takes the new theme's colours.
    void setTheme (const ThemePalette& palette);
    // One editor tick: the banner hides when its time is up.
    void tick();
    // True when a banner was showing (Escape then has done something).
    bool dismiss();

    juce::String getMessage() const { return message; }
    bool isError() const noexcept { return error; }
    int getTicksRemaining() const noexcept { return ticksRemaining; }

private:
    void applyColours (const ThemePalette& palette);

    juce::String message;
    bool error = false;
    int ticksRemaining = 0;
};

} // namespace cvt::tunewright
