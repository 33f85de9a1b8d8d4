/*
 * Computes SHA-256 either with the processor's SHA instructions or through QCryptographicHash,
 * chosen once per process at run time. On the fast path whole 64-byte blocks go straight through
 * compress, the remainder goes through compressTail with the padding, and digestOf writes out the
 * state. Stream follows the same path but holds an unfinished block between calls to add. Its
 * digest pads the running state itself, so it must come last.
 */
#include "Sha256.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
// Defined when the build can contain the instructions; whether the running processor has them is
// asked separately by hasShaInstructions.
#define FERRYWICK_SHA_INSTRUCTIONS 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

// Kept outside the conditional code because the Stream constructor uses it in every build.
constexpr std::array<uint32_t, 8> initialState{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

#ifdef FERRYWICK_SHA_INSTRUCTIONS

// The alignment is required: compress reads these with the aligned load, four constants at a time.
alignas(16) constexpr std::array<uint32_t, 64> roundConstants{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

bool hasShaInstructions() {
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    // These bits are taken now because the next query overwrites c. compress also needs SSSE3 for
    // its byte shuffles and SSE4.1 for its blends, so the SHA bit alone is not enough.
    const bool ssse3 = (c & bit_SSSE3) != 0;
    const bool sse41 = (c & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    return ssse3 && sse41 && (b & bit_SHA) != 0;
}

// The compression function over whole 64-byte blocks. The instructions keep the eight state
// words as two halves, A B E F and C D G H, and do two rounds per call.
__attribute__((target("sha,ssse3,sse4.1"))) void compress(std::array<uint32_t, 8>& state, const uchar* data,
                                                          qsizetype blocks) {
    // Reverses the bytes inside each 32-bit word, as the message is big-endian and the processor
    // little-endian.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data()));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data() + 4));
    // Vector names list the words from the highest lane to the lowest. The shuffles and merges
    // turn the stored order a to h into the ABEF and CDGH halves the round instruction expects.
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xb1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1b);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xf0);

    for (qsizetype block = 0; block < blocks; ++block, data += 64) {
        // The state before the block is added back after its 64 rounds, so both halves must be
        // kept.
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        // The message schedule, four words at a time: the last four groups.
        std::array<__m128i, 4> w;
        // Sixteen groups of four rounds. The first four groups load the message; later ones derive
        // their words from the previous sixteen, held in w as a ring.
        for (int group = 0; group < 16; ++group) {
            __m128i words;
            if (group < 4) {
                words = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * group)),
                                         byteSwap);
            } else {
                const __m128i& oldest = w[group % 4]; // words t-16 .. t-13
                const __m128i& older = w[(group + 1) % 4];
                const __m128i& old = w[(group + 2) % 4];
                const __m128i& last = w[(group + 3) % 4]; // words t-4 .. t-1
                words = _mm_sha256msg1_epu32(oldest, older);
                // The shift by one word picks words t-7 to t-4 out of the two newest groups. It
                // must be added before msg2, which uses the first two finished words to make the
                // last two.
                words = _mm_add_epi32(words, _mm_alignr_epi8(last, old, 4));
                words = _mm_sha256msg2_epu32(words, last);
            }
            // Overwrites the oldest group, which is why this waits until the new words are
            // complete.
            w[group % 4] = words;
            __m128i withConstants = _mm_add_epi32(
                words, _mm_load_si128(reinterpret_cast<const __m128i*>(roundConstants.data() + 4 * group)));
            // Two rounds yield a new ABEF, while the old ABEF serves as the new CDGH. The
            // variables therefore swap roles here, and the second call swaps them back.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, withConstants);
            // Brings the upper two words down, since the round instruction reads only the lower
            // two.
            withConstants = _mm_shuffle_epi32(withConstants, 0x0e);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, withConstants);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    // Undoes the rearrangement, so that state again holds a to h in order.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
    dcba = _mm_blend_epi16(feba, dchg, 0xf0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data() + 4), hgfe);
}

// The 0x80 that ends the message and its length in bits after the rest of a block: one block or
// two.
void compressTail(std::array<uint32_t, 8>& state, const uchar* rest, qsizetype restSize, quint64 total) {
    // Zero-filled, so the gap between the 0x80 and the length needs no further work. restSize must
    // be below 64.
    std::array<uchar, 128> tail{};
    std::memcpy(tail.data(), rest, size_t(restSize));
    tail[size_t(restSize)] = 0x80;
    // The marker and the 8-byte length need 9 bytes: a rest of 55 just fills one block, 56 needs a
    // second.
    const qsizetype tailBlocks = restSize < 56 ? 1 : 2;
    qToBigEndian(total * 8, tail.data() + tailBlocks * 64 - 8);
    compress(state, tail.data(), tailBlocks);
}

QByteArray digestOf(const std::array<uint32_t, 8>& state) {
    // May start uninitialized because eight words of four bytes overwrite all 32.
    QByteArray digest(32, Qt::Uninitialized);
    for (int i = 0; i < 8; ++i)
        qToBigEndian(state[size_t(i)], digest.data() + 4 * i);
    return digest;
}

QByteArray acceleratedDigest(const QByteArray& data) {
    std::array<uint32_t, 8> state = initialState;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype whole = data.size() / 64;
    compress(state, bytes, whole);
    // The length is that of the whole message, not of the rest: for 130 bytes, two blocks are
    // done, 2 bytes remain and 1040 bits are recorded.
    compressTail(state, bytes + whole * 64, data.size() - whole * 64, quint64(data.size()));
    return digestOf(state);
}

#endif

} // namespace

bool Sha256::isAccelerated() {
#ifdef FERRYWICK_SHA_INSTRUCTIONS
    // Probed on first use and then fixed, so a Stream and its later calls cannot disagree about
    // the path.
    static const bool accelerated = hasShaInstructions();
    return accelerated;
#else
    return false;
#endif
}

QByteArray Sha256::digest(const QByteArray& data) {
#ifdef FERRYWICK_SHA_INSTRUCTIONS
    if (isAccelerated())
        return acceleratedDigest(data);
#endif
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

Sha256::Stream::Stream()
    : m_state(initialState) {
    // m_portable is filled exactly when the instructions are missing, and add and digest choose
    // their path by it.
    if (!isAccelerated())
        m_portable.emplace(QCryptographicHash::Sha256);
}

void Sha256::Stream::add(const char* data, qsizetype size) {
    if (m_portable) {
        m_portable->addData(QByteArrayView(data, size));
        return;
    }
#ifdef FERRYWICK_SHA_INSTRUCTIONS
    const auto* bytes = reinterpret_cast<const uchar*>(data);
    // Counted before size is reduced below, as the padding needs the full length.
    m_total += quint64(size);
    if (m_blockSize > 0) {
        // Tops up the held block first, since bytes must be hashed in order. With 10 held and 100
        // added, 54 complete the block and 46 are held for the next call.
        const qsizetype taken = std::min(size, qsizetype(64) - m_blockSize);
        std::memcpy(m_block.data() + m_blockSize, bytes, size_t(taken));
        m_blockSize += taken;
        bytes += taken;
        size -= taken;
        // Still short of a block: compressing now would hash bytes not yet received.
        if (m_blockSize < 64)
            return;
        compress(m_state, m_block.data(), 1);
        m_blockSize = 0;
    }
    const qsizetype whole = size / 64;
    compress(m_state, bytes, whole);
    // Between calls fewer than 64 bytes are held, as compressTail requires.
    m_blockSize = size - whole * 64;
    std::memcpy(m_block.data(), bytes + whole * 64, size_t(m_blockSize));
#endif
}

QByteArray Sha256::Stream::digest() {
    if (m_portable)
        return m_portable->result();
#ifdef FERRYWICK_SHA_INSTRUCTIONS
    compressTail(m_state, m_block.data(), m_blockSize, m_total);
    return digestOf(m_state);
#else
    return {};
#endif
}
