// Text forms of the record enumerations, for the session file and the
// analysis cache.
#include "document/DocumentEnums.h"

namespace cvt::tunewright
{

juce::String toText (TimingLevel level)
{
    switch (level)
    {
        case TimingLevel::Line: return "line";
        case TimingLevel::Word: return "word";
        case TimingLevel::Untimed: break;
    }
    return "untimed";
}

juce::String toText (Provenance provenance)
{
    switch (provenance)
    {
        case Provenance::Imported: return "imported";
        case Provenance::Auto: return "auto";
        case Provenance::Manual: break;
    }
    return "manual";
}

juce::String toText (ReviewState state)
{
    switch (state)
    {
        case ReviewState::Confirmed: return "confirmed";
        case ReviewState::NeedsReview: return "needs_review";
        case ReviewState::Unreviewed: break;
    }
    return "unreviewed";
}

TimingLevel timingLevelFromText (const juce::String& text)
{
    if (text == "line") return TimingLevel::Line;
    if (text == "word") return TimingLevel::Word;
    return TimingLevel::Untimed;
}

Provenance provenanceFromText (const juce::String& text)
{
    if (text == "imported") return Provenance::Imported;
    if (text == "auto") return Provenance::Auto;
    return Provenance::Manual;
}

ReviewState reviewStateFromText (const juce::String& text)
{
    if (text == "confirmed") return ReviewState::Confirmed;
    if (text == "needs_review") return ReviewState::NeedsReview;
    return ReviewState::Unreviewed;
}

} // namespace cvt::tunewright
