// The words of the session's view and the keyboard preset: each known word
// reads as its value and is written back the same; an empty word is the
// default; an unknown one acts as the default (the processor keeps the view's
// word to write it back).
#include "app/ViewChoices.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
TEST (ViewChoices, KnownWordsGoBothWaysAndOthersActAsTheDefault)
{
    for (const auto view : { SelectedView::player, SelectedView::lyrics, SelectedView::stems })
        EXPECT_EQ (selectedViewFromText (toText (view)), view) << toText (view);
    for (const auto preset : { KeyboardPreset::standard, KeyboardPreset::media, KeyboardPreset::disabled })
        EXPECT_EQ (keyboardPresetFromText (toText (preset)), preset) << toText (preset);

    EXPECT_EQ (toText (KeyboardPreset::standard), "default") << "the word settings files have always held";
    EXPECT_EQ (selectedViewFromText (""), SelectedView::player);
    EXPECT_EQ (keyboardPresetFromText (""), KeyboardPreset::standard);

    for (const char* later : { "editor", "Lyrics", "timeline " })
        EXPECT_EQ (selectedViewFromText (later), SelectedView::unknown) << later;
    EXPECT_EQ (toText (SelectedView::unknown), "");
    for (const char* later : { "vim", "Media", "none" })
        EXPECT_EQ (keyboardPresetFromText (later), KeyboardPreset::standard) << later;
}

} // namespace
} // namespace cvt::tunewright
