#include "app/LyricAnalysisSource.h"

#include <cmath>

namespace cvt::tunewright
{
namespace
{
// Byte-wise lowering, as the C locale does: non-ASCII bytes stay as they are.
std::string lowerBytes (const juce::String& name)
{
    std::string bytes = name.toStdString();
    for (auto& c : bytes)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
    return bytes;
}

bool containsAny (const juce::String& name, std::initializer_list<const char*> words)
{
    const auto lowered = lowerBytes (name);
    for (const char* word : words)
        if (lowered.find (word) != std::string::npos)
            return true;
    return false;
}

bool hasAudio (const StemChannelState& stem) noexcept
{
    return stem.audio != nullptr && stem.audio->numSamples >= 1;
}

juce::String nameOrDefault (const StemSet& stems, int slot)
{
    const auto& name = stems.stems[(size_t) slot].name;
    return name.isNotEmpty() ? name : stemSlotDefaultName (slot);
}
} // namespace

bool nameSuggestsVocal (const juce::String& name)
{
    return containsAny (name, { "vocal", "vox", "voice", "lead", "sing", "acapella", "a cappella", "vcl" });
}

bool nameSuggestsNonVocal (const juce::String& name)
{
    return containsAny (name, { "drum", "kick", "snare", "cymbal", "overhead", "bass", "guitar", "gtr", "piano", "synth",
                                "organ", "string", "horn", "brass", "perc", "click" });
}

bool nameSuggestsBackingVocal (const juce::String& name)
{
    return containsAny (name, { "back", "bgv", "bv ", "harm", "double", "choir", "group", "adlib", "ad-lib" });
}

ResolvedLyricAnalysisSource resolveLyricAnalysisSource (std::optional<int32_t> requestedSlot, const StemSet& stems,
                                                        const AudioFileDataPtr& song, double songRate)
{
    ResolvedLyricAnalysisSource source;
    std::optional<int> chosenSlot;

    if (requestedSlot.has_value())
    {
        const int slot = *requestedSlot;
        if (slot < 0 || slot >= stemSlotCount)
        {
            source.error = "Selected lyric-analysis stem is invalid.";
            return source;
        }
        if (! hasAudio (stems.stems[(size_t) slot]))
        {
            source.stemSlot = slot;
            source.label = nameOrDefault (stems, slot);
            source.error = "Selected lyric-analysis stem is not loaded.";
            return source;
        }
        chosenSlot = slot;
    }
    else
    {
        const auto& vocals = stems.stems[0];
        const auto vocalsName = nameOrDefault (stems, 0);
        if (hasAudio (vocals) && (nameSuggestsVocal (vocalsName) || ! nameSuggestsNonVocal (vocalsName)))
        {
            chosenSlot = 0;
        }
        else
        {
            int bestScore = 0;
            for (int slot = 1; slot < stemSlotCount; ++slot)
            {
                const auto& stem = stems.stems[(size_t) slot];
                const auto name = nameOrDefault (stems, slot);
                if (! hasAudio (stem) || ! nameSuggestsVocal (name))
                    continue;
                const int score = nameSuggestsBackingVocal (name) ? 1 : 2;
                if (score > bestScore)
                {
                    bestScore = score;
                    chosenSlot = slot;
                }
            }
        }

        if (! chosenSlot.has_value())
        {
            if (song != nullptr && song->numSamples >= 1)
            {
                source.audio = song;
                source.label = "Original Mix";
            }
            else if (! hasAudio (vocals))
            {
                source.error = "Load a song or vocal stem before analysing lyrics.";
                return source;
            }
            else
            {
                source.error = "The Vocals slot holds \"" + vocals.name
                               + "\", which does not look like a vocal. Choose the lead-vocal stem as the lyric source.";
                return source;
            }
        }
    }

    if (chosenSlot.has_value())
    {
        const auto& stem = stems.stems[(size_t) *chosenSlot];
        source.audio = stem.audio;
        source.stemSlot = *chosenSlot;
        source.label = nameOrDefault (stems, *chosenSlot);
        source.timelineOffsetSamples = stem.offsetSamples;
    }

    const double sourceRate = source.audio->sampleRate > 0.0 ? source.audio->sampleRate : 44100.0;
    const double effectiveSongRate = songRate > 0.0                                 ? songRate
                                     : (song != nullptr && song->sampleRate > 0.0) ? song->sampleRate
                                                                                   : sourceRate;
    source.timelineScale = effectiveSongRate / sourceRate;
    source.contentHash = source.audio->contentHash;
    return source;
}

juce::String describeLyricAnalysisSource (const ResolvedLyricAnalysisSource& source)
{
    return source.label + (source.stemSlot.has_value() ? " (stem)" : " (full mix, not an isolated vocal)");
}

void rescaleLyricsToTimelineSpace (std::vector<LyricLine>& lines, double scale, int64_t offset)
{
    if (offset == 0 && std::abs (scale - 1.0) <= 1.0e-6)
        return;

    auto startOf = [&] (int64_t start) { return std::max<int64_t> (0, offset + (int64_t) std::llround (scale * (double) start)); };
    auto endOf = [&] (std::optional<int64_t> start, int64_t end)
    {
        const int64_t floor = start.has_value() ? *start + 1 : 1;
        return std::max<int64_t> (0, std::max (floor, offset + (int64_t) std::llround (scale * (double) end)));
    };
    auto rescale = [&] (std::optional<int64_t>& start, std::optional<int64_t>& end)
    {
        if (start.has_value())
            start = startOf (*start);
        if (end.has_value())
            end = endOf (start, *end);
    };

    for (auto& line : lines)
    {
        rescale (line.startSample, line.endSample);
        for (auto& word : line.words)
            rescale (word.startSample, word.endSample);
    }
}

} // namespace cvt::tunewright
