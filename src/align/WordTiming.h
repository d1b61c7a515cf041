// Where one sheet word is sung, as the aligner found it (and as the vocal
// checks adjusted it). One per SheetWord, in sheet order.
#pragma once

namespace cvt::tunewright::align
{

struct WordTiming
{
    bool timed = false;
    double startSec = 0.0;
    double endSec = 0.0;
    double score = 0.0;     // 0..1: geometric mean of the letters' probabilities
    bool extended = false;  // the end was carried into sustained vocal
};

} // namespace cvt::tunewright::align
