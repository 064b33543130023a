#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel {

// The text buffers paths come through: one path (a chooser's single choice, a path read
// from a settings file) and a list (a chooser's several choices, a dropped path, the
// remembered list). A value is cut to one less than its buffer.
inline constexpr std::size_t kPathBufferSize = 512;
inline constexpr std::size_t kListBufferSize = 0x4000;

// The console reaches at most this much of a cartridge: an image is held to it, and no
// ROM larger than it is unpacked from an archive.
inline constexpr std::int64_t kCartridgeLimit = std::int64_t{32} << 20;

}  // namespace vantrel
