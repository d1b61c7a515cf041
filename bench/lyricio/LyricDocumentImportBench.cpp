// Lyric document import speed, from the file on disk to lyric lines: a song's
// lyrics (60 lines in verses and choruses) as a 3-page PDF, a DOCX, an ODT,
// an RTF and a web page, and the time to refuse 10 MB of random bytes named
// ".pdf" (what a user waits for before the message). A 15,000-paragraph ODT
// and DOCX (about 1 MB of text) show that the readers stay linear.
#include "lyricio/LyricDocumentFixtures.h"
#include "lyricio/LyricDocumentImporter.h"
#include "support/TestAudio.h"

#include <benchmark/benchmark.h>

namespace cvt::tunewright
{
namespace
{
std::vector<std::string> songLines()
{
    std::vector<std::string> lines;
    for (int section = 0; section < 6; ++section)
    {
        lines.push_back (section % 2 == 0 ? "[Verse " + std::to_string (section / 2 + 1) + "]" : "[Chorus]");
        for (int line = 0; line < 9; ++line)
            lines.push_back ("Caf\xC3\xA9 lights are glowing on the empty street, line " + std::to_string (line + 1));
    }
    return lines;
}

std::string escapedXml (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str()).replace ("&", "&amp;").replace ("<", "&lt;").toStdString();
}

juce::File documentFile (const test::TempDir& dir, int kind)
{
    const auto lines = songLines();
    switch (kind)
    {
        case 0:
        {
            std::vector<test::PdfPage> pages (3);
            for (size_t i = 0; i < lines.size(); ++i)
                pages[i * 3 / lines.size()].lines.push_back (lines[i]);
            return test::writeBytes (dir.file ("song.pdf"), test::makePdf (pages));
        }
        case 1:
        {
            std::string body;
            for (const auto& line : lines)
                body += "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>" + escapedXml (line) + "</w:t></w:r></w:p>";
            return test::writeZip (dir.file ("song.docx"), test::docxEntries (body));
        }
        case 2:
        {
            std::string body;
            for (const auto& line : lines)
                body += "<text:p text:style-name=\"P1\">" + escapedXml (line) + "</text:p>";
            return test::writeZip (dir.file ("song.odt"), test::odtEntries (body));
        }
        case 3:
        {
            std::string rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}{\\colortbl;\\red0\\green0\\blue0;}\\f0\\fs24 ";
            for (const auto& line : lines)
                rtf += juce::String::fromUTF8 (line.c_str()).replace (juce::String::fromUTF8 ("\xC3\xA9"), "\\'e9").toStdString() + "\\\n";
            return test::writeBytes (dir.file ("song.rtf"), rtf + "}");
        }
        default:
        {
            std::string html = "<!DOCTYPE html><html><head><title>Song</title><script>var a = 1;</script></head><body><div>";
            for (const auto& line : lines)
                html += escapedXml (line) + "<br>\n";
            return test::writeBytes (dir.file ("song.html"), html + "</div></body></html>");
        }
    }
}

void BM_ImportDocument (benchmark::State& state)
{
    test::TempDir dir;
    const auto file = documentFile (dir, static_cast<int> (state.range (0)));
    for (auto _ : state)
    {
        auto result = LyricDocumentImporter::importFile (file, 44100.0);
        if (result.lines.size() != 60)
            state.SkipWithError (("wrong line count: " + result.errorMessage).toRawUTF8());
        benchmark::DoNotOptimize (result);
    }
    state.SetLabel (file.getFileExtension().toStdString());
}

void BM_ImportLargeWordProcessorDocument (benchmark::State& state)
{
    test::TempDir dir;
    std::string docxBody, odtBody;
    for (int i = 0; i < 15000; ++i)
    {
        const auto line = "Line " + std::to_string (i) + " of a very long document with words in several runs";
        docxBody += "<w:p><w:r><w:t xml:space=\"preserve\">" + line + " </w:t></w:r><w:r><w:t>end</w:t></w:r></w:p>";
        odtBody += "<text:p>" + line + "<text:s/><text:span>end</text:span></text:p>";
    }
    const auto file = state.range (0) == 0 ? test::writeZip (dir.file ("long.docx"), test::docxEntries (docxBody))
                                           : test::writeZip (dir.file ("long.odt"), test::odtEntries (odtBody));
    for (auto _ : state)
    {
        auto result = LyricDocumentImporter::importFile (file, 44100.0);
        if (result.lines.size() != 15000)
            state.SkipWithError (("wrong line count: " + result.errorMessage).toRawUTF8());
        benchmark::DoNotOptimize (result);
    }
    state.SetLabel (file.getFileExtension().toStdString());
}

void BM_RefuseJunkPdf (benchmark::State& state)
{
    test::TempDir dir;
    const auto file = test::writeJunk (dir.file ("junk.pdf"), 10 * 1024 * 1024);
    for (auto _ : state)
    {
        auto result = LyricDocumentImporter::importFile (file, 44100.0);
        if (result.success)
            state.SkipWithError ("junk was imported");
        benchmark::DoNotOptimize (result);
    }
}

BENCHMARK (BM_ImportDocument)->Unit (benchmark::kMillisecond)->ArgName ("kind")->DenseRange (0, 4);
BENCHMARK (BM_ImportLargeWordProcessorDocument)->Unit (benchmark::kMillisecond)->ArgName ("odt")->DenseRange (0, 1);
BENCHMARK (BM_RefuseJunkPdf)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace cvt::tunewright
