#include "formats/checksum/Crc32.h"

#include <array>
#include <initializer_list>
#include <optional>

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
#define VANTREL_VPCLMUL256_TARGET __attribute__((target("avx2,vpclmulqdq,pclmul,sse4.1")))
#define VANTREL_VPCLMUL512_TARGET \
    __attribute__((target("avx512f,avx512vl,vpclmulqdq,pclmul,sse4.1")))
#define VANTREL_XSAVE_TARGET __attribute__((target("xsave")))
#else
// MSVC compiles any intrinsic without flags; the run-time checks keep them safe.
#define VANTREL_CLMUL_TARGET
#define VANTREL_VPCLMUL256_TARGET
#define VANTREL_VPCLMUL512_TARGET
#define VANTREL_XSAVE_TARGET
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

// All paths work on the register value, which is the complement of the public CRC.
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

using UpdateFn = std::uint32_t (*)(std::uint32_t, Bytes, std::size_t);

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
struct FoldPair {
    std::uint64_t lo;  // for the lane's low (earlier) half
    std::uint64_t hi;
};
template <int D>
constexpr FoldPair kFoldBy = {FoldConstant(D + 32), FoldConstant(D - 32)};

constexpr std::uint64_t kFold64 = FoldConstant(64);
constexpr std::uint64_t kPolynomialFull = (std::uint64_t{kPolynomial} << 1) | 1;  // P' (33 bits)
constexpr std::uint64_t kBarrettMu = 0x1F7011641;  // floor(x^64 / P), reflected (33 bits)
static_assert(kFoldBy<512>.lo == 0x154442BD4 && kFoldBy<128>.hi == 0xCCAA009E &&
              kFold64 == 0x163CD6124);

constexpr bool Bit(unsigned value, int bit) {
    return ((value >> bit) & 1u) != 0;
}

struct CpuidRegs {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
};

// Sub-leaf 0 of leaf, or nothing when the CPU does not go that far.
std::optional<CpuidRegs> Cpuid(unsigned leaf) {
    CpuidRegs r;
#if defined(_MSC_VER)
    int regs[4] = {};
    __cpuid(regs, 0);
    if (static_cast<unsigned>(regs[0]) < leaf) {
        return std::nullopt;
    }
    __cpuidex(regs, static_cast<int>(leaf), 0);
    r = {static_cast<unsigned>(regs[0]), static_cast<unsigned>(regs[1]),
         static_cast<unsigned>(regs[2]), static_cast<unsigned>(regs[3])};
#else
    if (__get_cpuid_count(leaf, 0, &r.eax, &r.ebx, &r.ecx, &r.edx) == 0) {
        return std::nullopt;
    }
#endif
    return r;
}

// Which register state the OS saves on a context switch; only call with OSXSAVE set.
VANTREL_XSAVE_TARGET std::uint64_t ReadXcr0() {
    return _xgetbv(0);
}

struct CpuSupport {
    bool clmul = false;
    bool vpclmul256 = false;
    bool vpclmul512 = false;
};

CpuSupport DetectCpu() {
    CpuSupport support;
    const auto leaf1 = Cpuid(1);
    if (!leaf1) {
        return support;
    }
    // Leaf 1 ECX: bit 1 PCLMULQDQ, 19 SSE4.1, 27 OSXSAVE, 28 AVX.
    support.clmul = Bit(leaf1->ecx, 1) && Bit(leaf1->ecx, 19);
    const auto leaf7 = Cpuid(7);
    if (!support.clmul || !Bit(leaf1->ecx, 27) || !Bit(leaf1->ecx, 28) || !leaf7) {
        return support;
    }
    // The CPU having the instructions is not enough: unless the OS has turned on saving
    // the wider registers they fault. XCR0 bits 1 and 2 are the XMM and YMM state, 5 to 7
    // the mask registers and the ZMM state.
    const std::uint64_t xcr0 = ReadXcr0();
    const bool osYmm = (xcr0 & 0x06) == 0x06;
    const bool osZmm = (xcr0 & 0xE6) == 0xE6;
    // Leaf 7 EBX: bit 5 AVX2, 16 AVX512F, 31 AVX512VL; ECX bit 10 VPCLMULQDQ.
    support.vpclmul256 = osYmm && Bit(leaf7->ebx, 5) && Bit(leaf7->ecx, 10);
    support.vpclmul512 = support.vpclmul256 && osZmm && Bit(leaf7->ebx, 16) && Bit(leaf7->ebx, 31);
    return support;
}

const CpuSupport& Cpu() {
    static const CpuSupport support = DetectCpu();
    return support;
}

VANTREL_CLMUL_TARGET inline __m128i Load(Bytes p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

VANTREL_CLMUL_TARGET inline __m128i Keys(FoldPair k) {
    return _mm_set_epi64x(static_cast<long long>(k.hi), static_cast<long long>(k.lo));
}

// lane * x^D + next, kept below 128 bits by the constants in k (low half for lane's low).
VANTREL_CLMUL_TARGET inline __m128i Fold(__m128i lane, __m128i k, __m128i next) {
    const __m128i lo = _mm_clmulepi64_si128(lane, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// x stands for everything before p; folds in the whole 16-byte blocks left, moving p and
// size past them, and reduces to the 32-bit register value. Every wide path ends here.
VANTREL_CLMUL_TARGET inline std::uint32_t Reduce(__m128i x, Bytes& p, std::size_t& size) {
    const __m128i k128 = Keys(kFoldBy<128>);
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
    return static_cast<std::uint32_t>(_mm_extract_epi32(x, 1));
}

// Needs size >= 64.
VANTREL_CLMUL_TARGET std::uint32_t FoldClmul(std::uint32_t state, Bytes p, std::size_t size) {
    // Four independent lanes keep the multiplier busy despite its latency.
    __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i x1 = Load(p + 16);
    __m128i x2 = Load(p + 32);
    __m128i x3 = Load(p + 48);
    p += 64;
    size -= 64;

    const __m128i k512 = Keys(kFoldBy<512>);
    while (size >= 64) {
        x0 = Fold(x0, k512, Load(p));
        x1 = Fold(x1, k512, Load(p + 16));
        x2 = Fold(x2, k512, Load(p + 32));
        x3 = Fold(x3, k512, Load(p + 48));
        p += 64;
        size -= 64;
    }

    const __m128i k128 = Keys(kFoldBy<128>);
    __m128i x = Fold(x0, k128, x1);
    x = Fold(x, k128, x2);
    x = Fold(x, k128, x3);
    state = Reduce(x, p, size);
    return UpdateTable(state, p, size);
}

std::uint32_t UpdateClmul(std::uint32_t state, Bytes p, std::size_t size) {
    // Below this the setup and final reduction cost more than the table.
    if (size < 64) {
        return UpdateTable(state, p, size);
    }
    return FoldClmul(state, p, size);
}

VANTREL_VPCLMUL256_TARGET inline __m256i Load256(Bytes p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The same pair of constants in both 128-bit halves.
VANTREL_VPCLMUL256_TARGET inline __m256i Keys256(FoldPair k) {
    return _mm256_broadcastsi128_si256(Keys(k));
}

// Fold on each 128-bit half at once.
VANTREL_VPCLMUL256_TARGET inline __m256i Fold256(__m256i lane, __m256i k, __m256i next) {
    const __m256i lo = _mm256_clmulepi64_epi128(lane, k, 0x00);
    const __m256i hi = _mm256_clmulepi64_epi128(lane, k, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(lo, hi), next);
}

// Needs size >= 128.
VANTREL_VPCLMUL256_TARGET std::uint32_t FoldVpclmul256(std::uint32_t state, Bytes p,
                                                       std::size_t size) {
    const __m256i start = _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(state)));
    __m256i x0 = _mm256_xor_si256(Load256(p), start);
    __m256i x1 = Load256(p + 32);
    __m256i x2 = Load256(p + 64);
    __m256i x3 = Load256(p + 96);
    p += 128;
    size -= 128;

    const __m256i k1024 = Keys256(kFoldBy<1024>);
    while (size >= 128) {
        x0 = Fold256(x0, k1024, Load256(p));
        x1 = Fold256(x1, k1024, Load256(p + 32));
        x2 = Fold256(x2, k1024, Load256(p + 64));
        x3 = Fold256(x3, k1024, Load256(p + 96));
        p += 128;
        size -= 128;
    }

    const __m256i k256 = Keys256(kFoldBy<256>);
    __m256i x = Fold256(x0, k256, x1);
    x = Fold256(x, k256, x2);
    x = Fold256(x, k256, x3);
    while (size >= 32) {
        x = Fold256(x, k256, Load256(p));
        p += 32;
        size -= 32;
    }

    // The low half moves forward by 128 bits onto the high one.
    const __m128i x128 =
        Fold(_mm256_castsi256_si128(x), Keys(kFoldBy<128>), _mm256_extracti128_si256(x, 1));
    state = Reduce(x128, p, size);
    // GCC 12 drops its own vzeroupper before a call to a local function that uses no
    // vector registers, and the caller would get dirty upper halves that slow down SSE.
    _mm256_zeroupper();
    return UpdateTable(state, p, size);
}

std::uint32_t UpdateVpclmul256(std::uint32_t state, Bytes p, std::size_t size) {
    if (size < 128) {
        return UpdateClmul(state, p, size);
    }
    return FoldVpclmul256(state, p, size);
}

VANTREL_VPCLMUL512_TARGET inline __m512i Load512(Bytes p) {
    return _mm512_loadu_si512(p);
}

// One FoldPair per 128-bit chunk, lowest chunk first.
VANTREL_VPCLMUL512_TARGET inline __m512i Keys512(FoldPair k0, FoldPair k1, FoldPair k2,
                                                 FoldPair k3) {
    const auto ll = [](std::uint64_t v) { return static_cast<long long>(v); };
    return _mm512_set_epi64(ll(k3.hi), ll(k3.lo), ll(k2.hi), ll(k2.lo), ll(k1.hi), ll(k1.lo),
                            ll(k0.hi), ll(k0.lo));
}

VANTREL_VPCLMUL512_TARGET inline __m512i Keys512(FoldPair k) {
    return Keys512(k, k, k, k);
}

// Fold on each 128-bit chunk at once.
VANTREL_VPCLMUL512_TARGET inline __m512i Fold512(__m512i lane, __m512i k, __m512i next) {
    const __m512i lo = _mm512_clmulepi64_epi128(lane, k, 0x00);
    const __m512i hi = _mm512_clmulepi64_epi128(lane, k, 0x11);
    return _mm512_ternarylogic_epi64(lo, hi, next, 0x96);  // lo ^ hi ^ next
}

// 128-bit chunk I of v. GCC 12's plain extract and cast trip -Wuninitialized inside its
// own headers; the zero-masked form keeping every element is the same instruction.
template <int I>
VANTREL_VPCLMUL512_TARGET inline __m128i Chunk(__m512i v) {
    return _mm512_maskz_extracti32x4_epi32(0xF, v, I);
}

// Needs size >= 256.
VANTREL_VPCLMUL512_TARGET std::uint32_t FoldVpclmul512(std::uint32_t state, Bytes p,
                                                       std::size_t size) {
    const __m512i start = _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(state)));
    __m512i x0 = _mm512_xor_si512(Load512(p), start);
    __m512i x1 = Load512(p + 64);
    __m512i x2 = Load512(p + 128);
    __m512i x3 = Load512(p + 192);
    p += 256;
    size -= 256;

    const __m512i k2048 = Keys512(kFoldBy<2048>);
    while (size >= 256) {
        x0 = Fold512(x0, k2048, Load512(p));
        x1 = Fold512(x1, k2048, Load512(p + 64));
        x2 = Fold512(x2, k2048, Load512(p + 128));
        x3 = Fold512(x3, k2048, Load512(p + 192));
        p += 256;
        size -= 256;
    }

    const __m512i k512 = Keys512(kFoldBy<512>);
    __m512i x = Fold512(x0, k512, x1);
    x = Fold512(x, k512, x2);
    x = Fold512(x, k512, x3);
    while (size >= 64) {
        x = Fold512(x, k512, Load512(p));
        p += 64;
        size -= 64;
    }

    // Chunks 0 to 2 move forward by 384, 256 and 128 bits onto chunk 3, which stays.
    const __m512i kToLast = Keys512(kFoldBy<384>, kFoldBy<256>, kFoldBy<128>, FoldPair{0, 0});
    const __m512i moved = _mm512_xor_si512(_mm512_clmulepi64_epi128(x, kToLast, 0x00),
                                           _mm512_clmulepi64_epi128(x, kToLast, 0x11));
    const __m128i x128 =
        _mm_ternarylogic_epi64(Chunk<0>(moved), Chunk<1>(moved), Chunk<2>(moved), 0x96);
    state = Reduce(_mm_xor_si128(x128, Chunk<3>(x)), p, size);
    _mm256_zeroupper();  // as in FoldVpclmul256
    return UpdateTable(state, p, size);
}

std::uint32_t UpdateVpclmul512(std::uint32_t state, Bytes p, std::size_t size) {
    if (size < 256) {
        return UpdateClmul(state, p, size);
    }
    return FoldVpclmul512(state, p, size);
}

#endif  // VANTREL_CRC_CLMUL

UpdateFn UpdateFor(detail::CrcPath path) {
    using detail::CrcPath;
#ifdef VANTREL_CRC_CLMUL
    switch (path) {
        case CrcPath::Portable:
            return UpdateTable;
        case CrcPath::Clmul128:
            return UpdateClmul;
        case CrcPath::Vpclmul256:
            return UpdateVpclmul256;
        case CrcPath::Vpclmul512:
            return UpdateVpclmul512;
    }
#endif
    static_cast<void>(path);
    return UpdateTable;
}

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
    static const UpdateFn update = UpdateFor(detail::SelectedCrcPath());
    return ~update(~crc, static_cast<Bytes>(data), size);
}

namespace detail {

bool CrcPathAvailable(CrcPath path) {
#ifdef VANTREL_CRC_CLMUL
    switch (path) {
        case CrcPath::Portable:
            return true;
        case CrcPath::Clmul128:
            return Cpu().clmul;
        case CrcPath::Vpclmul256:
            return Cpu().vpclmul256;
        case CrcPath::Vpclmul512:
            return Cpu().vpclmul512;
    }
    return false;
#else
    return path == CrcPath::Portable;
#endif
}

CrcPath SelectedCrcPath() {
    for (const CrcPath path : {CrcPath::Vpclmul512, CrcPath::Vpclmul256, CrcPath::Clmul128}) {
        if (CrcPathAvailable(path)) {
            return path;
        }
    }
    return CrcPath::Portable;
}

std::uint32_t Crc32Via(CrcPath path, std::uint32_t crc, const void* data, std::size_t size) {
    return ~UpdateFor(path)(~crc, static_cast<Bytes>(data), size);
}

}  // namespace detail

}  // namespace vantrel
