#pragma once

#include <cstdint>

namespace vantrel {

// Option bits of an entry, as the header carries them.
enum EntryFlags : std::int32_t {
    kFlagPalTiming = 0x01,
    kFlagGameGear = 0x04,
    kFlagSms2 = 0x08,
    kFlagSpeedHack = 0x10,
    kFlagFollowMem = 0x20,
};

}  // namespace vantrel
