#pragma once

#include <cstdio>
#include <string>

#include "image/ImageWriter.h"

namespace vantrel {

// WriteEntry for a ROM inside an archive: the member is unpacked again and its bytes
// written as they come. kNotOpened when the archive no longer opens or no longer holds
// the member; kReadFailed, with `problem` saying why, when it no longer unpacks to what
// was added.
WriteStatus WriteMemberEntry(std::FILE* out, const RomEntry& entry, MarkerFrom marker,
                             std::string& problem);

}  // namespace vantrel
