// Any bytes as a PNG picture: no crash, no leak, no hang, and the limits hold.
#include "PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vantrel::fuzz::CheckPictureDecoder(data, size, vantrel::picture::DecodePng);
}
