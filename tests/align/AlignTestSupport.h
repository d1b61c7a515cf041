// Shared pieces of the aligner's runtime tests: small ONNX models made by
// make_ctc_onnx.py, the ONNX Runtime library the build carries, and "songs"
// sung in the tone code of the "tones" model (each symbol a pitch), with the
// times at which every word and line was sung.
#pragma once

#include "align/OnnxRuntimeLibrary.h"
#include "align/Vocabulary.h"
#include "platform/BundleLayout.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace cvt::tunewright::test
{

// KIND: random, tones, symbols31, rank2, fixed (see make_ctc_onnx.py).
inline juce::File makeCtcModel (const TempDir& dir, const juce::String& kind)
{
    const auto model = dir.file (kind + ".onnx");
    if (! model.existsAsFile())
    {
        const auto made = runTool ({ "/usr/bin/python3", juce::String (TUNEWRIGHT_TEST_TOOLS_DIR) + "/../align/make_ctc_onnx.py",
                                     kind, model.getFullPathName() });
        EXPECT_EQ (made.exitCode, 0) << made.output;
    }
    return model;
}

inline juce::File onnxRuntimeFile()
{
    return platform::bundledLibraryDirectory().getChildFile (align::onnxRuntimeLibraryName);
}

// Where the "tones" model hears symbol k.
inline double toneFrequency (int symbol)
{
    return 400.0 + 200.0 * symbol;
}

struct SungWord
{
    double startSec = 0.0;  // onset of its first letter
    double endSec = 0.0;    // end of its last letter
};

struct SungLine
{
    std::string text;
    double startSec = 0.0;
    double endSec = 0.0;  // end of its last sound (the delimiter after its last word)
    std::vector<SungWord> words;
};

struct ToneSong
{
    double sampleRate = 44100.0;
    std::vector<SungLine> lines;
    // (start, end, symbol) of every tone.
    struct Tone { double startSec, endSec; int symbol; };
    std::vector<Tone> tones;
    double lengthSec = 0.0;

    float sample (int64_t frame) const
    {
        const double t = (double) frame / sampleRate;
        for (const auto& tone : tones)
            if (t >= tone.startSec && t < tone.endSec)
                return (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * toneFrequency (tone.symbol) * t));
        return 0.0f;
    }
};

// Sings `lines` (words separated by single spaces, letters A-Z) from
// `introSec`: every letter a tone of letterSec, a short silence between two
// equal letters, a delimiter tone after every word but the song's last, and a
// pause of pauseSec after every line.
inline ToneSong singInTones (const std::vector<std::string>& lines, double introSec, double pauseSec, double outroSec,
                             double letterSec = 0.07, double delimiterSec = 0.05)
{
    ToneSong song;
    double t = introSec;
    for (size_t l = 0; l < lines.size(); ++l)
    {
        SungLine sung;
        sung.text = lines[l];
        sung.startSec = t;
        const auto words = juce::StringArray::fromTokens (juce::String (lines[l]), " ", "");
        for (int w = 0; w < words.size(); ++w)
        {
            SungWord word;
            word.startSec = t;
            const auto letters = words[w].toUpperCase().toStdString();
            for (size_t c = 0; c < letters.size(); ++c)
            {
                if (c > 0 && letters[c] == letters[c - 1])
                    t += 0.04;  // two equal letters need a blank between them
                song.tones.push_back ({ t, t + letterSec, align::tokenIdFor (letters[c]) });
                t += letterSec;
            }
            word.endSec = t;
            sung.words.push_back (word);
            const bool last = l + 1 == lines.size() && w + 1 == words.size();
            if (! last)
            {
                song.tones.push_back ({ t, t + delimiterSec, align::kDelimId });
                t += delimiterSec;
            }
        }
        sung.endSec = t;
        song.lines.push_back (sung);
        if (l + 1 < lines.size())
            t += pauseSec;
    }
    song.lengthSec = t + outroSec;
    return song;
}

inline juce::File writeToneSong (const ToneSong& song, const juce::File& file)
{
    return writeWav (file, 1, song.sampleRate, (int64_t) std::llround (song.lengthSec * song.sampleRate), 16,
                     [&song] (int, int64_t frame) { return song.sample (frame); });
}

} // namespace cvt::tunewright::test
