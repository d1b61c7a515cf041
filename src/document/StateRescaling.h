// Moving a document state to another sample rate: every stored position and
// the global lyric offset are scaled, so lyrics and chords keep their place in
// time when the song's sample rate changes. Used by SongDocument for the
// current state and every history entry.
#pragma once

#include "document/SongDocumentState.h"

namespace cvt::tunewright
{

// Each position becomes round (position × newRate / state's rate), halves away
// from zero, saturating at the int64 range. Character ranges stay.
void rescaleStateToSampleRate (SongDocumentState& state, double newRate);

} // namespace cvt::tunewright
