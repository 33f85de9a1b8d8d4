#pragma once

#include <QByteArray>

// SHA-256 of bytes, the same digest QCryptographicHash gives. Where the processor has the SHA
// instructions it computes it with them: a 1.9 MB screenshot takes about 1 ms instead of 10 ms,
// time that every copied image spends before its upload can start.
namespace Sha256 {

// The 32-byte digest.
QByteArray digest(const QByteArray& data);
// Whether digest() uses the processor's SHA instructions here.
bool isAccelerated();

} // namespace Sha256
