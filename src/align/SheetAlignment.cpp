/*
 * Finds, for each lyric word, the emission frames it was sung in, using a Viterbi pass over CTC
 * states. labelsFor flattens the sheet's letters into labels, with a delimiter between words, and
 * records which word owns each label. statePenalties adds a per-frame cost to blanks that fall
 * inside a line. alignSheet fills a table of best log scores, keeping each state's winning move in
 * two bits, backtracks from the better end state, and turns each word's letter frames into its
 * start, end and score.
 */
#include "align/SheetAlignment.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright::align
{
namespace
{
    // Adding non-positive log-probabilities keeps an unreached state far below any real path's
    // score, so kNoPathLimit, halfway up, tells the two apart.
    constexpr double kUnreachable = -1.0e30;
    constexpr double kNoPathLimit = -5.0e29;

    struct Labels
    {
        std::vector<int> ids;    // vocabulary id of each label
        std::vector<int> owner;  // word index of each label; -1 for delimiters
    };

    // The words' letters in reading order, a delimiter between words.
    Labels labelsFor (const Sheet& sheet)
    {
        Labels labels;
        for (size_t j = 0; j < sheet.words.size(); ++j)
        {
            // A delimiter is only written just before a word's first mappable letter, never before
            // the first label, so a word with no mappable letters adds nothing and leaves no
            // doubled delimiter; "it's" then "ok" give owners 0,0,0,0,-1,1,1.
            bool delimiterPending = ! labels.ids.empty();
            for (const char c : sheet.words[j].letters)
            {
                const int id = tokenIdFor (c);
                if (id < 0)
                    continue;  // only a hand-built sheet holds such characters
                if (delimiterPending)
                {
                    labels.ids.push_back (kDelimId);
                    labels.owner.push_back (-1);
                    delimiterPending = false;
                }
                labels.ids.push_back (id);
                labels.owner.push_back (static_cast<int> (j));
            }
        }
        return labels;
    }

    int lineOfWord (const Sheet& sheet, int word) noexcept
    {
        return word >= 0 ? sheet.words[static_cast<size_t> (word)].lineIndex : -1;
    }

    // Per extended state, the cost of one frame spent there: only blanks that
    // lie inside a line (between letters of a word, or around a delimiter
    // between two words of the same line) carry the within-line penalty.
    std::vector<double> statePenalties (const Sheet& sheet, const Labels& labels, double penalty)
    {
        const size_t numLabels = labels.ids.size();
        // State 2i+1 is label i and 2i+2 the blank after it; the leading blank (state 0) and the
        // trailing blank keep cost 0.
        std::vector<double> penalties (2 * numLabels + 1, 0.0);
        if (penalty <= 0.0)
            return penalties;

        // Labels never start or end with a delimiter, so owner[i - 1] and owner[i + 2] are in
        // range where read; blanks between lines stay free.
        for (size_t i = 0; i + 1 < numLabels; ++i)
        {
            bool insideLine = false;
            if (labels.owner[i] < 0)
            {
                // A delimiter: the words on either side of it.
                insideLine = lineOfWord (sheet, labels.owner[i - 1]) == lineOfWord (sheet, labels.owner[i + 1]);
            }
            else if (labels.owner[i + 1] >= 0)
            {
                insideLine = true;  // the next letter of the same word
            }
            else if (i + 2 < numLabels)
            {
                insideLine = lineOfWord (sheet, labels.owner[i]) == lineOfWord (sheet, labels.owner[i + 2]);
            }

            if (insideLine)
                penalties[2 * i + 2] = penalty;
        }
        return penalties;
    }

    bool emissionsUsable (const Emissions& emissions) noexcept
    {
        return emissions.numFrames > 0 && emissions.vocabSize == kVocabSize
               && emissions.logProbs.size() == static_cast<size_t> (emissions.numFrames) * static_cast<size_t> (kVocabSize);
    }
} // namespace

AlignResult alignSheet (const Sheet& sheet,
                        const Emissions& emissions,
                        const std::function<bool (double)>& progress,
                        const AlignOptions& options)
{
    if (sheet.words.empty())
        return { alignNoWords, {} };
    if (! emissionsUsable (emissions))
        return { alignBadEmissions, {} };

    const auto labels = labelsFor (sheet);
    if (labels.ids.empty())
        return { alignNoWords, {} };

    const int numFrames = emissions.numFrames;
    const int numLabels = static_cast<int> (labels.ids.size());
    // A blank before, between and after the labels: 6 labels give 13 states.
    const int numStates = 2 * numLabels + 1;

    std::vector<int> stateSymbol (static_cast<size_t> (numStates), kBlankId);
    std::vector<uint8_t> canSkip (static_cast<size_t> (numStates), 0);
    for (int i = 0; i < numLabels; ++i)
    {
        const int s = 2 * i + 1;
        stateSymbol[static_cast<size_t> (s)] = labels.ids[static_cast<size_t> (i)];
        // Skipping the blank between two labels is allowed only when their symbols differ; a
        // doubled letter needs a blank between, or CTC would collapse both into one.
        canSkip[static_cast<size_t> (s)] = i > 0 && labels.ids[static_cast<size_t> (i)] != labels.ids[static_cast<size_t> (i - 1)];
    }
    const auto penalties = statePenalties (sheet, labels, options.withinLineBlankPenalty);

    const float* logProbs = emissions.logProbs.data();
    auto logProb = [logProbs] (int frame, int symbol) {
        return static_cast<double> (logProbs[static_cast<size_t> (frame) * kVocabSize + static_cast<size_t> (symbol)]);
    };

    // Two bits per state and frame: 0 stay, 1 advance, 2 skip.
    const size_t bytesPerFrame = static_cast<size_t> ((numStates + 3) / 4);
    // Frame 0 has no predecessor, so its choices stay 0; 13 states take 4 bytes per frame.
    std::vector<uint8_t> choices (static_cast<size_t> (numFrames) * bytesPerFrame, 0);

    std::vector<double> previous (static_cast<size_t> (numStates), kUnreachable);
    std::vector<double> current (static_cast<size_t> (numStates), kUnreachable);
    previous[0] = logProb (0, kBlankId);
    previous[1] = logProb (0, stateSymbol[1]);

    for (int k = 1; k < numFrames; ++k)
    {
        // Reports at most 0.9 during the forward pass; 1.0 is sent only after the word pass.
        if (k % 128 == 0 && progress && ! progress (0.9 * k / numFrames))
            return { alignCancelled, {} };

        // Only states the path can have reached by frame k, and from which it
        // can still reach one of the two end states, can lie on the best path.
        const int highest = std::min (numStates - 1, 2 * k + 1);
        // A state rises at most two per frame, so with r frames left a state below numStates - 2 -
        // 2r cannot reach the end; 13 states and 3 frames left give lowest 5.
        const int lowest = std::max (0, numStates - 2 - 2 * (numFrames - 1 - k));
        uint8_t* frameChoices = choices.data() + static_cast<size_t> (k) * bytesPerFrame;
        const float* frameLogProbs = logProbs + static_cast<size_t> (k) * kVocabSize;

        for (int s = lowest; s <= highest; ++s)
        {
            const auto index = static_cast<size_t> (s);
            // On ties, stay beats advance and advance beats skip, because a later move needs a
            // strictly greater score.
            double best = previous[index];
            uint8_t choice = 0;
            if (s >= 1 && previous[index - 1] > best)
            {
                best = previous[index - 1];
                choice = 1;
            }
            if (canSkip[index] && previous[index - 2] > best)
            {
                best = previous[index - 2];
                choice = 2;
            }
            // The penalty is paid once per frame, so a long pause inside a line costs more than
            // the same pause at a line break.
            current[index] = best + static_cast<double> (frameLogProbs[stateSymbol[index]]) - penalties[index];
            frameChoices[index >> 2] = static_cast<uint8_t> (frameChoices[index >> 2] | (choice << ((index & 3) * 2)));
        }
        std::swap (previous, current);
    }

    const int lastLabel = numStates - 2;
    const int lastBlank = numStates - 1;
    // Ties go to the trailing blank.
    int state = previous[static_cast<size_t> (lastLabel)] > previous[static_cast<size_t> (lastBlank)] ? lastLabel : lastBlank;
    // Fails when neither end state was reached, such as when there are more labels than frames can
    // hold; the negated test also rejects NaN.
    if (! (previous[static_cast<size_t> (state)] > kNoPathLimit))
        return { alignNoPath, {} };

    std::vector<int> path (static_cast<size_t> (numFrames), 0);
    for (int k = numFrames - 1; k >= 0; --k)
    {
        path[static_cast<size_t> (k)] = state;
        if (k > 0)
        {
            const auto index = static_cast<size_t> (state);
            const int choice = (choices[static_cast<size_t> (k) * bytesPerFrame + (index >> 2)] >> ((index & 3) * 2)) & 3;
            state -= choice;
        }
    }

    struct Accumulator
    {
        int firstFrame = -1;
        int lastFrame = -1;
        double total = 0.0;
        int count = 0;
    };
    std::vector<Accumulator> perWord (sheet.words.size());
    for (int k = 0; k < numFrames; ++k)
    {
        const int s = path[static_cast<size_t> (k)];
        // Blank frames are not scored, but a word's span still runs from its first to its last
        // letter frame.
        if ((s & 1) == 0)
            continue;
        const auto label = static_cast<size_t> ((s - 1) / 2);
        const int word = labels.owner[label];
        if (word < 0)
            continue;
        auto& acc = perWord[static_cast<size_t> (word)];
        if (acc.firstFrame < 0)
            acc.firstFrame = k;
        acc.lastFrame = k;
        acc.total += logProb (k, labels.ids[label]);
        ++acc.count;
    }

    AlignResult result;
    result.words.resize (sheet.words.size());
    for (size_t j = 0; j < perWord.size(); ++j)
    {
        const auto& acc = perWord[j];
        // Only a word with no mappable letters has no labels and stays untimed, because the path
        // cannot skip a label.
        if (acc.count == 0)
            continue;
        auto& timing = result.words[j];
        timing.timed = true;
        timing.startSec = acc.firstFrame * kEmissionFrameSec;
        // Letter frames 50..62 give start 50 × kEmissionFrameSec and end 63 × kEmissionFrameSec.
        timing.endSec = (acc.lastFrame + 1) * kEmissionFrameSec;
        // The geometric mean of the letter frames' probabilities, in (0, 1]; log-probabilities
        // averaging ln 0.5 give 0.5.
        timing.score = std::exp (acc.total / acc.count);
    }

    if (progress)
        progress (1.0);
    return result;
}

} // namespace cvt::tunewright::align
