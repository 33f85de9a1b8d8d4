#include "ResidentPages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

// Letting go of file pages must never change what the process reads: a read-only mapping is
// read back from its file, and a page the process once wrote (as the dynamic loader writes
// relocations before it makes them read-only) is its own copy and must stay.
class ResidentPagesTest : public QObject {
    Q_OBJECT

private slots:
    void mappedFilesReadTheSameAfterwards() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        const QString path = folder.filePath(QStringLiteral("pages"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray original(int(2 * pageSize), 'f');
        QCOMPARE(file.write(original), original.size());
        file.close();

        const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        QVERIFY(descriptor >= 0);
        auto* readOnly = static_cast<char*>(::mmap(nullptr, pageSize, PROT_READ, MAP_PRIVATE, descriptor, 0));
        auto* relocated = static_cast<char*>(
            ::mmap(nullptr, pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE, descriptor, pageSize));
        ::close(descriptor);
        QVERIFY(readOnly != MAP_FAILED && relocated != MAP_FAILED);
        QCOMPARE(readOnly[0], 'f'); // resident now
        relocated[0] = 'r';
        QCOMPARE(::mprotect(relocated, pageSize, PROT_READ), 0);

        QVERIFY(ResidentPages::releaseFileBacked() > 0);

        QCOMPARE(QByteArray(readOnly, int(pageSize)), original.left(int(pageSize)));
        QCOMPARE(relocated[0], 'r');
        QCOMPARE(QByteArray(relocated + 1, int(pageSize) - 1), original.left(int(pageSize) - 1));
        ::munmap(readOnly, pageSize);
        ::munmap(relocated, pageSize);
    }
};

QTEST_GUILESS_MAIN(ResidentPagesTest)
#include "ResidentPagesTest.moc"
