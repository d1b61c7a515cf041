// "Export Audio…" from the window: the menu offers it once a song is loaded,
// the save chooser suggests a name in the song's folder, the render runs on
// its own thread with the export strip showing its progress, and the banner
// names the file; Cancel on the strip leaves no file under the chosen name.
#include "ui/EditorPromptsTestSupport.h"

namespace cvt::tunewright
{
namespace
{
class EditorExport : public test::EditorFixture
{
protected:
    bool menuOffersExport()
    {
        auto menu = editor->buildCompactMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == (int) TunewrightAudioProcessorEditor::MenuItem::exportAudio)
                return it.getItem().isEnabled;
        ADD_FAILURE() << "the menu has no Export Audio item";
        return false;
    }

    AudioFileDataPtr readBack (const juce::File& file)
    {
        auto loaded = AudioFileLoader::loadFromFile (file);
        EXPECT_TRUE (loaded.ok) << loaded.error;
        return loaded.data;
    }
};

TEST_F (EditorExport, ExportsWhatThePlayerPlaysToTheChosenFile)
{
    EXPECT_FALSE (menuOffersExport()) << "nothing to export without a song";
    const auto song = loadSong ("tune.wav");
    EXPECT_TRUE (menuOffersExport());
    processor->getEngine().setSpeed (0.75);

    ExportChoices choices;
    choices.format = ExportFormat::flac;
    editor->chooseExportDestination (choices);
    ASSERT_EQ (script.openChooserCount(), 1);
    const auto& request = script.openChooser().request;
    EXPECT_EQ (request.title, "Export Audio");
    EXPECT_EQ (request.initialLocation, song.getSiblingFile ("tune.flac"));
    EXPECT_EQ (request.patterns, "*.flac");

    const auto target = dir.file ("take.flac");
    script.choose (dir.file ("take"));
    ASSERT_TRUE (test::pumpUntil ([&] { editor->runTimerTick(); return editor->getBannerText() == "Exported: take.flac"; }));
    EXPECT_FALSE (editor->isBannerError());
    EXPECT_FALSE (editor->getExportStrip().isVisible());
    const auto back = readBack (target);
    ASSERT_NE (back, nullptr);
    EXPECT_NEAR ((double) back->numSamples / back->sampleRate, 2.0 / 0.75, 0.01);
    EXPECT_FALSE (exportTemporaryFile (target).exists());
}

TEST_F (EditorExport, CancelOnTheStripLeavesNoFile)
{
    const auto song = wav ("long.wav", 44100.0, (int64_t) (120 * 44100));
    juce::String error;
    ASSERT_TRUE (processor->loadSongFile (song, error, false)) << error;
    processor->getEngine().setSpeed (0.5);

    const auto target = dir.file ("never.wav");
    ExportChoices choices;
    choices.format = ExportFormat::wav16;
    editor->startExport (choices, target);
    auto& strip = editor->getExportStrip();
    ASSERT_TRUE (strip.isVisible());
    EXPECT_TRUE (strip.getText().startsWith (juce::String::fromUTF8 ("Exporting never.wav\xe2\x80\xa6"))) << strip.getText();

    strip.getCancelButton().triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&] {
        editor->runTimerTick();
        return editor->getBannerText() == "Export cancelled; no file was written.";
    }));
    EXPECT_FALSE (strip.isVisible());
    EXPECT_FALSE (target.exists());
    EXPECT_FALSE (exportTemporaryFile (target).exists());
}

} // namespace
} // namespace cvt::tunewright
