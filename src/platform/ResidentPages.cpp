#include "ResidentPages.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <sys/mman.h>

namespace {

struct Mapping {
    quintptr start = 0;
    quintptr end = 0;
    bool candidate = false; // a regular file, mapped read-only
    bool untouched = true;  // no page of it is a private copy the process wrote
};

bool isRegularFile(const QByteArray& path, const QByteArray& line) {
    // Device memory, shared memory (memfd, SysV) and files gone from disk are left alone.
    return path.startsWith('/') && !path.startsWith("/dev/") && !path.startsWith("/memfd:") &&
           !path.startsWith("/SYSV") && !line.endsWith(" (deleted)");
}

// /proc/self/smaps: a header line per mapping ("start-end perms offset dev inode path"),
// then "Key: value kB" lines about it.
QList<Mapping> readOnlyFileMappings() {
    QList<Mapping> mappings;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return mappings;
    // Read whole before anything is let go: the listing must not change under us.
    const QList<QByteArray> lines = smaps.readAll().split('\n');
    Mapping* current = nullptr;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.isEmpty())
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        bool startOk = false;
        bool endOk = false;
        if (range.size() == 2 && fields.size() >= 5) {
            const Mapping mapping{range[0].toULongLong(&startOk, 16), range[1].toULongLong(&endOk, 16)};
            if (startOk && endOk) {
                mappings.append(mapping);
                current = &mappings.last();
                current->candidate = fields.size() >= 6 && fields[1].size() >= 2 && fields[1][1] == '-' &&
                                     isRegularFile(fields[5], line);
                continue;
            }
        }
        // Relocated read-only data (RELRO) holds private copies: dropping those would bring
        // back the file's unrelocated bytes.
        if (current && fields.size() >= 2 && fields[0] == "Anonymous:" && fields[1] != "0")
            current->untouched = false;
    }
    mappings.removeIf([](const Mapping& m) { return !m.candidate || !m.untouched || m.end <= m.start; });
    return mappings;
}

} // namespace

int ResidentPages::releaseFileBacked() {
    int released = 0;
    for (const Mapping& mapping : readOnlyFileMappings()) {
        // The pages stay in the kernel's page cache, unmapped, where they are the first to go
        // when memory is short; the mapping reads the same bytes back from the file.
        if (::madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start, MADV_DONTNEED) ==
            0)
            ++released;
    }
    return released;
}
