// Parking for audio records the practice engine's audio thread lets go of:
// dropping the last reference there would destroy the record (and stop its
// streaming thread) on the audio thread. The message thread empties the slots
// when it sets the next song or stem. Both sides hold the engine's sourceLock.
#pragma once

#include "audio/AudioFileData.h"

#include <array>

namespace cvt::tunewright
{

class RetiredMedia
{
public:
    static constexpr int slotCount = 64;
    using Slots = std::array<AudioFileDataPtr, slotCount>;

    int freeSlots() const noexcept
    {
        int count = 0;
        for (const auto& slot : slots)
            count += slot == nullptr ? 1 : 0;
        return count;
    }

    // Audio thread. Moves `record` into the first empty slot; an empty pointer
    // needs no slot. False (record untouched) when every slot is taken.
    bool park (AudioFileDataPtr& record) noexcept
    {
        if (record == nullptr)
            return true;
        for (auto& slot : slots)
        {
            if (slot == nullptr)
            {
                slot = std::move (record);
                return true;
            }
        }
        return false;
    }

    // Message thread: moves every parked record into `out` (whose slots must be
    // empty), to be released after the lock is let go.
    void takeAll (Slots& out) noexcept
    {
        for (size_t k = 0; k < slots.size(); ++k)
            out[k] = std::move (slots[k]);
    }

private:
    Slots slots;
};

} // namespace cvt::tunewright
