#include "romlist/Crc32.h"

#include <array>

#if defined(__x86_64__) || defined(_M_X64)
#define VANTREL_CRC_CLMUL 1
#include <immintrin.h>
#if defined(_MSC_VER)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#if defined(__GNUC__) || defined(__clang__)
// Only these functions get the instructions, so the rest of the build needs no -m flags.
#define VANTREL_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))
#else
#define VANTREL_CLMUL_TARGET
#endif
#endif

namespace vantrel {

namespace {

using Bytes = const unsigned char*;

constexpr std::uint32_t kPolynomial = 0xEDB88320;  // reflected 0x04C11DB7

// kTables[k][b]: the CRC of byte b followed by k zero bytes, for slice-by-16.
constexpr auto kTables = [] {
    std::array<std::array<std::uint32_t, 256>, 16> tables{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t crc = b;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ ((crc & 1) != 0 ? kPolynomial : 0);
        }
        tables[0][b] = crc;
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (std::size_t b = 0; b < 256; ++b) {
            const std::uint32_t prev = tables[k - 1][b];
            tables[k][b] = (prev >> 8) ^ tables[0][prev & 0xFF];
        }
    }
    return tables;
}();

// Both paths work on the register value, which is the complement of the public CRC.
// Bytes are read one at a time, so this is independent of alignment and endianness.
std::uint32_t UpdateTable(std::uint32_t state, Bytes p, std::size_t size) {
    const auto& t = kTables;
    while (size >= 16) {
        state = t[15][(state ^ p[0]) & 0xFF] ^ t[14][((state >> 8) ^ p[1]) & 0xFF] ^
                t[13][((state >> 16) ^ p[2]) & 0xFF] ^ t[12][(state >> 24) ^ p[3]] ^ t[11][p[4]] ^
                t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^
                t[4][p[11]] ^ t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]];
        p += 16;
        size -= 16;
    }
    while (size > 0) {
        state = (state >> 8) ^ t[0][(state ^ *p) & 0xFF];
        ++p;
        --size;
    }
    return state;
}

#ifdef VANTREL_CRC_CLMUL

// x^n mod P in the reflected bit order, shifted left by one because a carry-less
// product of two reflected 64-bit values comes out one bit short of the top.
constexpr std::uint64_t FoldConstant(int n) {
    std::uint32_t r = 0x80000000;  // x^0
    for (int i = 0; i < n; ++i) {
        r = (r >> 1) ^ ((r & 1) != 0 ? kPolynomial : 0);
    }
    return std::uint64_t{r} << 1;
}

// Folding a 128-bit lane forward by D bits multiplies its halves by x^(D+32) and x^(D-32).
constexpr std::uint64_t kFold512Lo = FoldConstant(512 + 32);
constexpr std::uint64_t kFold512Hi = FoldConstant(512 - 32);
constexpr std::uint64_t kFold128Lo = FoldConstant(128 + 32);
constexpr std::uint64_t kFold128Hi = FoldConstant(128 - 32);
constexpr std::uint64_t kFold64 = FoldConstant(64);
constexpr std::uint64_t kPolynomialFull = (std::uint64_t{kPolynomial} << 1) | 1;  // P' (33 bits)
constexpr std::uint64_t kBarrettMu = 0x1F7011641;  // floor(x^64 / P), reflected (33 bits)
static_assert(kFold512Lo == 0x154442BD4 && kFold128Hi == 0xCCAA009E && kFold64 == 0x163CD6124);

bool CpuHasClmul() {
    // CPUID leaf 1, ECX: bit 1 PCLMULQDQ, bit 19 SSE4.1.
    unsigned ecx = 0;
#if defined(_MSC_VER)
    int regs[4] = {};
    __cpuid(regs, 1);
    ecx = static_cast<unsigned>(regs[2]);
#else
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
#endif
    return (ecx & (1u << 1)) != 0 && (ecx & (1u << 19)) != 0;
}

VANTREL_CLMUL_TARGET inline __m128i Load(Bytes p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// lane * x^D + next, kept below 128 bits by the constants in k (low half for lane's low).
VANTREL_CLMUL_TARGET inline __m128i Fold(__m128i lane, __m128i k, __m128i next) {
    const __m128i lo = _mm_clmulepi64_si128(lane, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// Needs size >= 64; handles the largest multiple of 16 and leaves the rest to the table.
VANTREL_CLMUL_TARGET std::uint32_t FoldClmul(std::uint32_t state, Bytes p, std::size_t size) {
    // Four independent lanes keep the multiplier busy despite its latency.
    __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i x1 = Load(p + 16);
    __m128i x2 = Load(p + 32);
    __m128i x3 = Load(p + 48);
    p += 64;
    size -= 64;

    const __m128i k512 =
        _mm_set_epi64x(static_cast<long long>(kFold512Hi), static_cast<long long>(kFold512Lo));
    while (size >= 64) {
        x0 = Fold(x0, k512, Load(p));
        x1 = Fold(x1, k512, Load(p + 16));
        x2 = Fold(x2, k512, Load(p + 32));
        x3 = Fold(x3, k512, Load(p + 48));
        p += 64;
        size -= 64;
    }

    const __m128i k128 =
        _mm_set_epi64x(static_cast<long long>(kFold128Hi), static_cast<long long>(kFold128Lo));
    __m128i x = Fold(x0, k128, x1);
    x = Fold(x, k128, x2);
    x = Fold(x, k128, x3);
    while (size >= 16) {
        x = Fold(x, k128, Load(p));
        p += 16;
        size -= 16;
    }

    // 128 -> 96 bits: the low (earlier) half moves forward by 64 bits.
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(x, k128, 0x10));
    // 96 -> 64 bits.
    const __m128i k64 = _mm_set_epi64x(0, static_cast<long long>(kFold64));
    x = _mm_xor_si128(_mm_srli_si128(x, 4),
                      _mm_clmulepi64_si128(_mm_and_si128(x, low32), k64, 0x00));
    // Barrett reduction 64 -> 32 bits.
    const __m128i poly =
        _mm_set_epi64x(static_cast<long long>(kBarrettMu), static_cast<long long>(kPolynomialFull));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
    x = _mm_xor_si128(x, t);
    state = static_cast<std::uint32_t>(_mm_extract_epi32(x, 1));

    return UpdateTable(state, p, size);
}

std::uint32_t UpdateFast(std::uint32_t state, Bytes p, std::size_t size) {
    // Below this the setup and final reduction cost more than the table.
    if (size < 64) {
        return UpdateTable(state, p, size);
    }
    return FoldClmul(state, p, size);
}

#endif  // VANTREL_CRC_CLMUL

using UpdateFn = std::uint32_t (*)(std::uint32_t, Bytes, std::size_t);

UpdateFn ChooseUpdate() {
#ifdef VANTREL_CRC_CLMUL
    if (CpuHasClmul()) {
        return UpdateFast;
    }
#endif
    return UpdateTable;
}

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
    static const UpdateFn update = ChooseUpdate();
    return ~update(~crc, static_cast<Bytes>(data), size);
}

namespace detail {

std::uint32_t Crc32Portable(std::uint32_t crc, const void* data, std::size_t size) {
    return ~UpdateTable(~crc, static_cast<Bytes>(data), size);
}

}  // namespace detail

}  // namespace vantrel
