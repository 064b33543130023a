// JPEG through libjpeg-turbo, with its memory capped and the number of scans bounded:
// a small progressive file could otherwise repeat its scans for minutes.
// jpeglib.h needs size_t and FILE declared before it.
#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "formats/picture/PictureBackends.h"

namespace vantrel::picture {

namespace {

// Progressive files have a dozen scans; the decoder's own fuzzing stops at a few hundred.
constexpr int kMaxScans = 64;
// Beside the coefficients (counted by the decoder itself): the tables, and the rows of
// samples for each component, a few dozen bytes for each pixel of a row at most.
constexpr std::size_t kFixedReserve = 4 << 20;
constexpr std::size_t kRowBytesPerPixel = 96;

enum class Stop { kNone, kDamaged, kCutShort, kTooManyScans, kOutOfMemory };

struct ErrorManager {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    Stop stop = Stop::kNone;
    char message[JMSG_LENGTH_MAX] = {};
};

// The decoder's input, read through the reader a buffer at a time.
struct SourceManager {
    jpeg_source_mgr manager{};  // first, so that its address is the whole struct's
    SourceReader* file = nullptr;
    bool started = false;
    std::array<JOCTET, 4096> buffer{};
};

struct Run {
    jpeg_decompress_struct info{};
    ErrorManager error;
    jpeg_progress_mgr progress{};
    SourceManager source;
    SourceReader* file = nullptr;
    std::size_t memoryLimit = 0;
    std::optional<PictureResult> refused;
    DecodedPicture picture;
    std::vector<std::uint8_t> cmykRow;
};

ErrorManager& ErrorOf(j_common_ptr info) {
    // The manager is the first member, so its address is the whole struct's.
    return *reinterpret_cast<ErrorManager*>(info->err);
}

[[noreturn]] void Halt(j_common_ptr info, Stop why) {
    ErrorManager& error = ErrorOf(info);
    error.stop = why;
    if (why == Stop::kDamaged || why == Stop::kOutOfMemory) {
        error.manager.format_message(info, error.message);
    }
    std::longjmp(error.jump, 1);
}

[[noreturn]] void ExitOnError(j_common_ptr info) {
    const int code = info->err->msg_code;
    Halt(info, code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY ? Stop::kOutOfMemory
                                                                           : Stop::kDamaged);
}

// Warnings are for damage the decoder can step over, except the end of the file: it would
// show the rest of the picture grey.
void OnMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
        Halt(info, Stop::kCutShort);
    }
}

void OnProgress(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
        Halt(info, Stop::kTooManyScans);
    }
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// As the decoder's own file source does: nothing at all is an empty file, and the end
// of the bytes within the picture a warning with an end marker in their place.
boolean FillInputBuffer(j_decompress_ptr info) {
    auto& source = *reinterpret_cast<SourceManager*>(info->src);
    std::size_t got = source.file->Read(source.buffer.data(), source.buffer.size());
    if (got == 0) {
        if (!source.started) {
            ERREXIT(info, JERR_INPUT_EMPTY);
        }
        WARNMS(info, JWRN_JPEG_EOF);
        source.buffer[0] = 0xFF;
        source.buffer[1] = JPEG_EOI;
        got = 2;
    }
    source.started = true;
    source.manager.next_input_byte = source.buffer.data();
    source.manager.bytes_in_buffer = got;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    jpeg_source_mgr& source = *info->src;
    if (count <= 0) {
        return;
    }
    while (count > static_cast<long>(source.bytes_in_buffer)) {
        count -= static_cast<long>(source.bytes_in_buffer);
        FillInputBuffer(info);
    }
    source.next_input_byte += count;
    source.bytes_in_buffer -= static_cast<std::size_t>(count);
}

// The ink of a CMYK pixel as light, as the programs that write such files mean it.
std::uint8_t Ink(int colour, int black) {
    const int t = colour * black + 128;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// Everything that may end in the decoder's error exit, with no object of ours that a
// jump could skip the destruction of: they all live in `run`.
bool Decode(Run& run) {
    if (setjmp(run.error.jump) != 0) {
        return false;
    }
    jpeg_decompress_struct& info = run.info;
    jpeg_create_decompress(&info);
    info.progress = &run.progress;
    SourceManager& source = run.source;
    source.file = run.file;
    source.manager.init_source = InitSource;
    source.manager.fill_input_buffer = FillInputBuffer;
    source.manager.skip_input_data = SkipInputData;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = TermSource;
    info.src = &source.manager;
    jpeg_read_header(&info, TRUE);

    const std::size_t rows = kFixedReserve + kRowBytesPerPixel * info.image_width;
    run.refused = RefuseSize(info.image_width, info.image_height, rows, run.memoryLimit);
    if (run.refused) {
        return false;
    }
    const auto pixelBytes = std::size_t{info.image_width} * info.image_height * 4;
    // What is left for the coefficients of a progressive file; 0 would mean no limit.
    info.mem->max_memory_to_use =
        std::max(1L, static_cast<long>(run.memoryLimit - pixelBytes - rows));
    const bool cmyk = info.num_components == 4;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);

    DecodedPicture& picture = run.picture;
    picture.width = static_cast<int>(info.output_width);
    picture.height = static_cast<int>(info.output_height);
    picture.rgba.resize(pixelBytes);
    run.cmykRow.resize(cmyk ? std::size_t{info.output_width} * 4 : 0);
    while (info.output_scanline < info.output_height) {
        std::uint8_t* row =
            picture.rgba.data() + std::size_t{info.output_scanline} * info.output_width * 4;
        JSAMPROW target[1] = {cmyk ? run.cmykRow.data() : row};
        jpeg_read_scanlines(&info, target, 1);
        if (cmyk) {
            for (std::size_t x = 0; x < info.output_width; ++x) {
                const std::uint8_t* ink = &run.cmykRow[x * 4];
                row[x * 4] = Ink(ink[0], ink[3]);
                row[x * 4 + 1] = Ink(ink[1], ink[3]);
                row[x * 4 + 2] = Ink(ink[2], ink[3]);
                row[x * 4 + 3] = 0xFF;
            }
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

PictureResult DecodeJpeg(SourceReader& file, std::size_t memoryLimit) {
    Run run;
    run.file = &file;
    run.memoryLimit = memoryLimit;
    run.info.err = jpeg_std_error(&run.error.manager);
    run.error.manager.error_exit = ExitOnError;
    run.error.manager.emit_message = OnMessage;
    run.progress.progress_monitor = OnProgress;
    const bool decoded = Decode(run);
    jpeg_destroy_decompress(&run.info);

    if (run.refused) {
        return std::move(*run.refused);
    }
    if (file.error()) {
        return CutShort(file, PictureFormat::kJpeg);
    }
    if (decoded) {
        PictureResult result;
        result.picture = std::move(run.picture);
        return result;
    }
    switch (run.error.stop) {
        case Stop::kCutShort:
            return CutShort(file, PictureFormat::kJpeg);
        case Stop::kTooManyScans:
            return Damaged(PictureFormat::kJpeg,
                           "more than " + std::to_string(kMaxScans) + " scans");
        case Stop::kOutOfMemory:
            return Fault(PictureFault::kTooLarge, "the picture needs too much memory to convert");
        case Stop::kNone:
        case Stop::kDamaged:
            break;
    }
    return Damaged(PictureFormat::kJpeg, run.error.message);
}

}  // namespace vantrel::picture
