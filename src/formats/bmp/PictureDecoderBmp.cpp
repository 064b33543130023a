// BMP: the uncompressed kinds (1, 4 and 8 bits through a palette, 16 and 32 bits through
// bit masks, 24 bits), bottom-up or top-down, and the run-length coded ones (8 and 4 bits),
// read by us. Alpha only where the header gives it a mask, as the system's own decoder on
// Windows reads them.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>

#include "formats/picture/PictureBackends.h"

namespace vantrel::picture {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;  // 16-bit sizes, 3-byte palette entries
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kAlphaMaskHeaderSize = 56;  // the first with an alpha mask
constexpr std::uint32_t kMaxHeaderSize = 124;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRunLength8 = 1;
constexpr std::uint32_t kRunLength4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;
constexpr std::size_t kDecoderReserve = 64 << 10;
// Run-length codes are read through a buffer of this size.
constexpr std::size_t kCodeBuffer = 16 << 10;

std::uint32_t U16(const std::uint8_t* p) {
    return p[0] | p[1] << 8;
}
std::uint32_t U32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// One channel's bits within a pixel, widened to eight bits by repeating them.
struct Field {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    static std::optional<Field> Of(std::uint32_t mask) {
        Field field;
        field.mask = mask;
        if (mask == 0) {
            return field;
        }
        field.shift = std::countr_zero(mask);
        field.bits = std::popcount(mask);
        if (std::countr_one(mask >> field.shift) != field.bits) {
            return std::nullopt;  // the bits of a channel are never apart
        }
        return field;
    }

    std::uint8_t From(std::uint32_t pixel) const {
        if (bits == 0) {
            return 0;
        }
        std::uint32_t value = (pixel & mask) >> shift;
        if (bits >= 8) {
            return static_cast<std::uint8_t>(value >> (bits - 8));
        }
        std::uint32_t wide = 0;
        for (int at = 8 - bits; at > -bits; at -= bits) {
            wide |= at >= 0 ? value << at : value >> -at;
        }
        return static_cast<std::uint8_t>(wide);
    }
};

struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
    std::uint32_t bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colours = 0;
    std::uint32_t pixelsAt = 0;
    std::uint32_t size = 0;
    std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
};

PictureResult Damaged(const std::string& detail) {
    return picture::Damaged(PictureFormat::kBmp, detail);
}

using Palette = std::array<std::array<std::uint8_t, 4>, 256>;

// The run-length codes, read a buffer at a time.
class CodeReader {
  public:
    explicit CodeReader(SourceReader& file) : file_(file), buffer_(kCodeBuffer) {}
    // False at the end of the source, or when it fails.
    bool Next(std::uint8_t& byte) {
        if (at_ == held_) {
            const std::size_t got = file_.Read(buffer_.data(), buffer_.size());
            if (got == 0) {
                return false;
            }
            held_ = got;
            at_ = 0;
        }
        byte = buffer_[at_++];
        return true;
    }

  private:
    SourceReader& file_;
    std::vector<std::uint8_t> buffer_;
    std::size_t held_ = 0;
    std::size_t at_ = 0;
};

// Pixels coded in runs of one index (or two alternating ones at 4 bits), stretches of
// indices as they are, and moves (to the next row, or ahead and up). Pixels that no code
// reaches stay transparent. Pixels of a run past the end of its row are dropped; codes
// after the last row are never read. Each code writes at most one row's pixels, so the
// work is bounded by the picture and the file.
std::optional<PictureResult> ExpandRuns(SourceReader& file, const Header& h, const Palette& palette,
                                        DecodedPicture& picture) {
    CodeReader codes(file);
    const std::int64_t width = h.width;
    const bool nibbles = h.bits == 4;
    std::int64_t x = 0;
    std::int64_t row = 0;  // from the bottom
    const auto put = [&](std::int64_t at, unsigned index) {
        if (at < width) {
            std::uint8_t* out =
                &picture.rgba[static_cast<std::size_t>((h.height - 1 - row) * width + at) * 4];
            std::copy_n(palette[index].begin(), 4, out);
        }
    };
    std::uint8_t count = 0;
    std::uint8_t value = 0;
    while (row < h.height) {
        if (!codes.Next(count) || !codes.Next(value)) {
            return CutShort(file, PictureFormat::kBmp);
        }
        if (count > 0) {
            const std::int64_t end = std::min<std::int64_t>(x + count, width);
            for (std::int64_t at = x, i = 0; at < end; ++at, ++i) {
                put(at, nibbles ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            }
            x += count;
            continue;
        }
        switch (value) {
            case 0:  // end of the row
                x = 0;
                ++row;
                break;
            case 1:  // end of the picture
                return std::nullopt;
            case 2: {  // a move right and up
                std::uint8_t right = 0;
                std::uint8_t up = 0;
                if (!codes.Next(right) || !codes.Next(up)) {
                    return CutShort(file, PictureFormat::kBmp);
                }
                x += right;
                row += up;
                if (x > width || row > h.height || (row == h.height && x > 0)) {
                    return Damaged("a move leaves the picture");
                }
                break;
            }
            default: {  // `value` indices as they are, padded to a whole word
                const std::size_t bytes = nibbles ? (value + 1u) / 2 : value;
                std::uint8_t byte = 0;
                for (std::size_t i = 0; i < bytes + bytes % 2; ++i) {
                    if (!codes.Next(byte)) {
                        return CutShort(file, PictureFormat::kBmp);
                    }
                    if (i >= bytes) {
                        continue;
                    }
                    if (nibbles) {
                        put(x + static_cast<std::int64_t>(i) * 2, byte >> 4);
                        if (i * 2 + 1 < value) {
                            put(x + static_cast<std::int64_t>(i) * 2 + 1, byte & 0x0F);
                        }
                    } else {
                        put(x + static_cast<std::int64_t>(i), byte);
                    }
                }
                x += value;
                break;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

PictureResult DecodeBmp(SourceReader& file, std::size_t memoryLimit) {
    const auto cutShort = [&file] { return CutShort(file, PictureFormat::kBmp); };
    const auto read = [&file](void* data, std::size_t size) { return file.ReadAll(data, size); };

    std::array<std::uint8_t, kFileHeaderSize + kMaxHeaderSize> bytes{};
    if (!file.Seek(0) || !read(bytes.data(), kFileHeaderSize + 4)) {
        return cutShort();
    }
    Header h;
    h.pixelsAt = U32(&bytes[10]);
    h.size = U32(&bytes[14]);
    if (h.size != kCoreHeaderSize && (h.size < kInfoHeaderSize || h.size > kMaxHeaderSize)) {
        return Damaged("unknown header");
    }
    std::uint8_t* info = &bytes[kFileHeaderSize];
    if (!read(info + 4, h.size - 4)) {
        return cutShort();
    }
    if (h.size == kCoreHeaderSize) {
        h.width = U16(info + 4);
        h.height = U16(info + 6);
        h.bits = U16(info + 10);
    } else {
        h.width = static_cast<std::int32_t>(U32(info + 4));
        const auto height = static_cast<std::int32_t>(U32(info + 8));
        h.topDown = height < 0;
        h.height = h.topDown ? -std::int64_t{height} : height;
        h.bits = U16(info + 14);
        h.compression = U32(info + 16);
        h.colours = U32(info + 32);
    }
    if (U16(info + (h.size == kCoreHeaderSize ? 8 : 12)) != 1) {
        return Damaged("not one plane");
    }

    // Where the masks come from: the header, after it (a short header with bit fields), or
    // the defaults of each depth.
    const bool fields = h.compression == kBitFields || h.compression == kAlphaBitFields;
    const bool runs = h.compression == kRunLength8 || h.compression == kRunLength4;
    if (h.compression != kRgb && !fields && !runs) {
        return Damaged("compressed in a way that is not supported");
    }
    if (runs && h.bits != (h.compression == kRunLength8 ? 8u : 4u)) {
        return Damaged("run-length coded at " + std::to_string(h.bits) + " bits");
    }
    if (runs && h.topDown) {
        return Damaged("run-length coded from the top down");
    }
    if (fields && h.bits != 16 && h.bits != 32) {
        return Damaged("bit masks at " + std::to_string(h.bits) + " bits");
    }
    std::int64_t at = static_cast<std::int64_t>(kFileHeaderSize) + h.size;
    if (fields) {
        // Red, green and blue, and alpha where the header has room for it or says so.
        const std::uint32_t count =
            h.compression == kAlphaBitFields || h.size >= kAlphaMaskHeaderSize ? 4 : 3;
        const std::uint32_t end = kInfoHeaderSize + count * 4;
        if (end > h.size && !read(info + h.size, end - h.size)) {
            return cutShort();
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            h.masks[i] = U32(info + kInfoHeaderSize + i * 4);
        }
        at = std::max(at, static_cast<std::int64_t>(kFileHeaderSize + end));
    } else if (h.bits == 16) {
        h.masks = {0x7C00, 0x03E0, 0x001F, 0};
    } else if (h.bits == 24 || h.bits == 32) {
        h.masks = {0xFF0000, 0x00FF00, 0x0000FF, 0};
    }
    std::array<Field, 4> channels;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto field = Field::Of(h.masks[i]);
        if (!field) {
            return Damaged("a colour mask with gaps");
        }
        channels[i] = *field;
    }

    // The palette, for the depths that have one; missing entries are black.
    Palette palette{};
    for (auto& entry : palette) {
        entry = {0, 0, 0, 0xFF};
    }
    switch (h.bits) {
        case 1:
        case 4:
        case 8: {
            const std::uint32_t most = 1u << h.bits;
            const std::uint32_t count = h.colours == 0 || h.colours > most ? most : h.colours;
            const std::size_t entry = h.size == kCoreHeaderSize ? 3 : 4;
            // A file may store fewer entries than it says, ending where the pixels start.
            const std::int64_t room =
                (std::int64_t{h.pixelsAt} - at) / static_cast<std::int64_t>(entry);
            const auto stored =
                static_cast<std::uint32_t>(std::clamp<std::int64_t>(room, 0, count));
            std::array<std::uint8_t, 256 * 4> table{};
            if (!file.Seek(at) || !read(table.data(), stored * entry)) {
                return cutShort();
            }
            for (std::uint32_t i = 0; i < stored; ++i) {
                const std::uint8_t* bgr = &table[i * entry];
                palette[i] = {bgr[2], bgr[1], bgr[0], 0xFF};
            }
            at += std::int64_t{stored} * static_cast<std::int64_t>(entry);
            break;
        }
        case 16:
        case 24:
        case 32:
            break;
        default:
            return Damaged(std::to_string(h.bits) + " bits a pixel");
    }
    if (h.pixelsAt < at) {
        return Damaged("its pixels start inside its header");
    }

    const std::int64_t rowBits = h.width * h.bits;
    const auto rowBytes = static_cast<std::size_t>((rowBits + 7) / 8);
    const auto stride = static_cast<std::size_t>((rowBits + 31) / 32 * 4);
    if (auto refused = RefuseSize(h.width, h.height, kDecoderReserve + stride, memoryLimit)) {
        return std::move(*refused);
    }
    DecodedPicture picture;
    picture.width = static_cast<int>(h.width);
    picture.height = static_cast<int>(h.height);
    picture.rgba.resize(static_cast<std::size_t>(h.width * h.height) * 4);
    if (!file.Seek(h.pixelsAt)) {
        return cutShort();
    }
    if (runs) {
        if (auto failed = ExpandRuns(file, h, palette, picture)) {
            return std::move(*failed);
        }
        PictureResult result;
        result.picture = std::move(picture);
        return result;
    }
    std::vector<std::uint8_t> row(stride);
    const bool alpha = channels[3].bits != 0;
    for (std::int64_t y = 0; y < h.height; ++y) {
        // The last row's padding may be left out.
        if (!read(row.data(), y + 1 < h.height ? stride : rowBytes)) {
            return cutShort();
        }
        const std::int64_t top = h.topDown ? y : h.height - 1 - y;
        std::uint8_t* out = &picture.rgba[static_cast<std::size_t>(top * h.width) * 4];
        for (std::int64_t x = 0; x < h.width; ++x, out += 4) {
            const auto i = static_cast<std::size_t>(x);
            switch (h.bits) {
                case 1:
                case 4:
                case 8: {
                    const std::size_t bit = i * h.bits;
                    const unsigned index =
                        (row[bit / 8] >> (8 - h.bits - bit % 8)) & ((1u << h.bits) - 1);
                    std::copy_n(palette[index].begin(), 4, out);
                    continue;
                }
                case 24:
                    out[0] = row[i * 3 + 2];
                    out[1] = row[i * 3 + 1];
                    out[2] = row[i * 3];
                    out[3] = 0xFF;
                    continue;
                default:
                    break;
            }
            const std::uint32_t pixel = h.bits == 16 ? U16(&row[i * 2]) : U32(&row[i * 4]);
            for (std::size_t c = 0; c < 3; ++c) {
                out[c] = channels[c].From(pixel);
            }
            out[3] = alpha ? channels[3].From(pixel) : 0xFF;
        }
    }
    PictureResult result;
    result.picture = std::move(picture);
    return result;
}

}  // namespace vantrel::picture
