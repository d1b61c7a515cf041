// tunewright-cli lyrics import as a user runs it: the lines of a document on
// standard output, the importer's sentence and status 2 for a document
// without lyrics, status 1 for wrong usage.
#include "lyricio/LyricDocumentFixtures.h"
#include "lyricio/LyricTestSupport.h"

#include "support/TestAudio.h"

namespace cvt::tunewright
{
namespace
{
TEST (CliLyricsImport, PrintsTheLinesOfADocumentOrWhyThereAreNone)
{
    test::TempDir dir;
    // The second paragraph holds a w:br inside one run, so the import must split it into two
    // output lines; the accented word checks that UTF-8 reaches standard output intact.
    const auto docx = test::writeZip (dir.file ("Song Lyrics.docx"),
                                      test::docxEntries ("<w:p><w:r><w:t>[Verse 1]</w:t></w:r></w:p>"
                                                         "<w:p><w:r><w:t>Caf\xC3\xA9 lights</w:t><w:br/><w:t>Second line</w:t></w:r></w:p>"));
    auto run = test::runCli ({ "lyrics", "import", docx.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (run.output, test::utf8 ("[Verse 1]\nCaf\xC3\xA9 lights\nSecond line\n"));

    const auto scanned = test::writeBytes (dir.file ("scan.pdf"), test::makePdf ({ { {}, true } }));
    // The extra --sample-rate option is accepted alongside the file, and the scanned PDF still
    // exits with status 2 and prints the importer's sentence plus a newline.
    run = test::runCli ({ "lyrics", "import", scanned.getFullPathName(), "--sample-rate", "48000" });
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_EQ (run.output, "This PDF has no selectable text (it may be a scanned image). Try exporting text or letting Auto lyrics "
                           "transcribe the song.\n");

    // notes.xyz is never written, so the missing-file sentence is printed rather than one about
    // the unsupported extension.
    run = test::runCli ({ "lyrics", "import", dir.file ("notes.xyz").getFullPathName() });
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_EQ (run.output, "Lyric file does not exist.\n");

    // Without FILE the command exits 1 and its usage text names the synopsis; an unknown --to
    // option also exits 1 even when the document itself is valid.
    run = test::runCli ({ "lyrics", "import" });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("lyrics import FILE")) << run.output;
    run = test::runCli ({ "lyrics", "import", docx.getFullPathName(), "--to", "lrc" });
    EXPECT_EQ (run.exitCode, 1);
}

} // namespace
} // namespace cvt::tunewright
