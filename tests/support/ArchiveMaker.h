// Small ZIP and gzip files made at test time with zlib, sound or damaged on purpose.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Tests list only the fields of a member that they make lie.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vantrel::test {

// A raw deflate stream (no zlib or gzip wrapper) of `data`.
inline std::string Deflate(std::string_view data, int level = Z_BEST_COMPRESSION) {
    z_stream z{};
    // The negative window size makes zlib leave out its own header and checksum; ZIP and gzip
    // bring theirs.
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // deflateBound is the worst-case size, so one call with Z_FINISH can complete the stream; the
    // string is then cut to the bytes produced.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A raw deflate stream that unpacks to `megabytes` MiB of zeros, made in a few
// milliseconds: one compressed MiB repeated, each copy starting afresh.
inline std::string DeflatedZeros(std::size_t megabytes) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    const std::string zeros(std::size_t{1} << 20, '\0');
    // The bound is for a plain finish; the extra 64 bytes leave room for the flush marker.
    std::string chunk(deflateBound(&z, static_cast<uLong>(zeros.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(chunk.data());
    z.avail_out = static_cast<uInt>(chunk.size());
    // Z_FULL_FLUSH ends the piece on a byte boundary and forgets the earlier data, so the piece
    // can be repeated without referring back to what precedes it.
    deflate(&z, Z_FULL_FLUSH);
    chunk.resize(chunk.size() - z.avail_out);
    std::string tail(64, '\0');
    z.next_out = reinterpret_cast<Bytef*>(tail.data());
    z.avail_out = static_cast<uInt>(tail.size());
    // With no input left, this gives just the final block that closes the stream; for 0 megabytes
    // the result is this tail alone.
    deflate(&z, Z_FINISH);
    tail.resize(tail.size() - z.avail_out);
    deflateEnd(&z);
    std::string stream;
    for (std::size_t i = 0; i < megabytes; ++i) {
        stream += chunk;
    }
    return stream + tail;
}

inline std::uint32_t ZipCrc(std::string_view data) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// An empty optional means the honest value, worked out from the other fields. Setting `packed`
// changes only the packed bytes and their length: size and CRC still come from `data` unless they
// are set too.
struct ZipMember {
    std::string name;
    std::string data;
    bool deflate = true;
    // What the directory says, where a test wants it to lie.
    std::uint16_t flags = 0;
    std::optional<std::uint16_t> method;
    std::optional<std::uint64_t> declaredSize;
    std::optional<std::uint32_t> crc;
    std::optional<std::string> packed;  // the stored bytes, instead of packing `data`
};

// Appends the lowest `bytes` bytes, least significant first, and drops the rest: 0x04034b50 in 4
// bytes becomes 50 4B 03 04.
inline void Put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A ZIP file of the members in order; with `zip64`, every size and offset is in ZIP64 fields.
// `front` comes first and is counted in the offsets, as a self-extractor's program.
inline std::string MakeZip(const std::vector<ZipMember>& members, bool zip64 = false,
                           std::string_view front = {}, std::string_view comment = {}) {
    std::string out(front);
    std::string directory;
    for (const ZipMember& m : members) {
        const std::string packed = m.packed ? *m.packed : (m.deflate ? Deflate(m.data) : m.data);
        const std::uint16_t method = m.method ? *m.method : (m.deflate ? 8 : 0);
        const std::uint64_t size = m.declaredSize ? *m.declaredSize : m.data.size();
        const std::uint32_t crc = m.crc ? *m.crc : ZipCrc(m.data);
        const std::uint64_t offset = out.size();
        std::string extra;
        if (zip64) {
            Put(extra, 1, 2);
            Put(extra, 24, 2);
            Put(extra, size, 8);
            Put(extra, packed.size(), 8);
            Put(extra, offset, 8);
        }
        const auto small = [zip64](std::uint64_t v) { return zip64 ? 0xFFFFFFFFu : v; };
        Put(out, 0x04034b50, 4);
        Put(out, zip64 ? 45 : 20, 2);
        Put(out, m.flags, 2);
        Put(out, method, 2);
        Put(out, 0, 4);
        Put(out, crc, 4);
        Put(out, small(packed.size()), 4);
        Put(out, small(size), 4);
        Put(out, m.name.size(), 2);
        Put(out, 0, 2);
        out += m.name;
        out += packed;

        Put(directory, 0x02014b50, 4);
        Put(directory, zip64 ? 45 : 20, 2);
        Put(directory, zip64 ? 45 : 20, 2);
        Put(directory, m.flags, 2);
        Put(directory, method, 2);
        Put(directory, 0, 4);
        Put(directory, crc, 4);
        Put(directory, small(packed.size()), 4);
        Put(directory, small(size), 4);
        Put(directory, m.name.size(), 2);
        Put(directory, extra.size(), 2);
        Put(directory, 0, 2);
        Put(directory, 0, 2);
        Put(directory, 0, 2);
        Put(directory, 0, 4);
        Put(directory, small(offset), 4);
        directory += m.name;
        directory += extra;
    }
    const std::uint64_t directoryAt = out.size();
    out += directory;
    if (zip64) {
        const std::uint64_t end64At = out.size();
        Put(out, 0x06064b50, 4);
        Put(out, 44, 8);
        Put(out, 45, 2);
        Put(out, 45, 2);
        Put(out, 0, 4);
        Put(out, 0, 4);
        Put(out, members.size(), 8);
        Put(out, members.size(), 8);
        Put(out, directory.size(), 8);
        Put(out, directoryAt, 8);
        Put(out, 0x07064b50, 4);
        Put(out, 0, 4);
        Put(out, end64At, 8);
        Put(out, 1, 4);
    }
    Put(out, 0x06054b50, 4);
    Put(out, 0, 4);
    Put(out, zip64 ? 0xFFFF : members.size(), 2);
    Put(out, zip64 ? 0xFFFF : members.size(), 2);
    Put(out, zip64 ? 0xFFFFFFFF : directory.size(), 4);
    Put(out, zip64 ? 0xFFFFFFFF : directoryAt, 4);
    Put(out, comment.size(), 2);
    out += comment;
    return out;
}

// A gzip file of `data`, with `storedName` in its header when given.
inline std::string MakeGzip(std::string_view data, std::string_view storedName = {},
                            std::optional<std::string> packed = std::nullopt) {
    std::string out = "\x1f\x8b\x08";
    out += static_cast<char>(storedName.empty() ? 0 : 0x08);
    Put(out, 0, 4);
    out += '\0';
    out += '\x03';
    if (!storedName.empty()) {
        // The name has no length field, so a zero byte ends it; flag 0x08 above announces it.
        out += storedName;
        out += '\0';
    }
    out += packed ? *packed : Deflate(data);
    // The trailer describes `data` even when `packed` holds something else, so a mismatch can be
    // made. The length is kept modulo 2^32.
    Put(out, ZipCrc(data), 4);
    Put(out, data.size() & 0xFFFFFFFF, 4);
    return out;
}

}  // namespace vantrel::test
