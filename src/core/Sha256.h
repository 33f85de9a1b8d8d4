#pragma once

#include <QByteArray>
#include <QCryptographicHash>

#include <array>
#include <cstdint>
#include <optional>

// SHA-256 of bytes, the same digest QCryptographicHash gives. Where the processor has the SHA
// instructions it computes it with them: a 1.9 MB screenshot takes about 1 ms instead of 10 ms,
// time that every copied image spends before its upload can start.
namespace Sha256 {

// The 32-byte digest.
QByteArray digest(const QByteArray& data);
// Whether digest() uses the processor's SHA instructions here.
bool isAccelerated();

// The same digest of bytes given in pieces, so that a copy arriving in parts is hashed while
// the next part is on its way.
class Stream {
public:
    Stream();
    void add(const char* data, qsizetype size);
    // The 32-byte digest of all that was added; the stream is spent afterwards.
    QByteArray digest();

private:
    std::array<uint32_t, 8> m_state;
    std::array<uchar, 64> m_block{}; // a block not yet whole
    qsizetype m_blockSize = 0;
    quint64 m_total = 0;
    std::optional<QCryptographicHash> m_portable; // where the instructions are missing
};

} // namespace Sha256
