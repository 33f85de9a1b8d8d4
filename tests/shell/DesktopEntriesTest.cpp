#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QtTest>

namespace {

const QString uploadEntry = QStringLiteral(FERRYWICK_PACKAGING_DIR "/ferrywick-upload.desktop");

QStringList claimedTypes() {
    QFile file(uploadEntry);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1String("MimeType=")))
            return line.mid(9).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return {};
}

} // namespace

// The desktop entries as file managers and xdg-open read them. "Upload with Ferrywick" is
// offered for images only: an entry that claims any file becomes a candidate handler for an
// unknown download, which would upload it and replace the clipboard.
class DesktopEntriesTest : public QObject {
    Q_OBJECT

private slots:
    void entriesAreValid_data() {
        QTest::addColumn<QString>("entry");
        QTest::addRow("program") << QStringLiteral(FERRYWICK_PACKAGING_DIR "/ferrywick.desktop");
        QTest::addRow("upload") << uploadEntry;
    }

    void entriesAreValid() {
        QFETCH(QString, entry);
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), {entry});
        QVERIFY2(validate.waitForFinished(30000), "desktop-file-validate is missing");
        const QString output = QString::fromUtf8(validate.readAll());
        // Hints are advice about menus; errors and warnings are faults of the entry.
        QVERIFY2(validate.exitCode() == 0 && !output.contains(QLatin1String("error:")) &&
                     !output.contains(QLatin1String("warning:")),
                 qPrintable(output));
    }

    void uploadClaimsOnlyImages() {
        const QStringList types = claimedTypes();
        QVERIFY(types.contains(QStringLiteral("image/png")));
        const QMimeDatabase database;
        for (const QString& type : types) {
            const QMimeType known = database.mimeTypeForName(type);
            QVERIFY2(known.isValid() && known.name().startsWith(QLatin1String("image/")), qPrintable(type));
        }
    }

    void uploadIsNotOfferedFor_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("an unknown download") << QByteArray("\x7f\x01\x02\x03 binary of no known kind", 30);
        QTest::addRow("a text file") << QByteArray("just words\n");
        QTest::addRow("a PDF") << QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
        QTest::addRow("a shell script") << QByteArray("#!/bin/sh\necho hi\n");
    }

    // What xdg-open would look up for the file: its type and every type it inherits.
    void uploadIsNotOfferedFor() {
        QFETCH(QByteArray, content);
        const QMimeType type = QMimeDatabase().mimeTypeForData(content);
        QStringList lineage = type.allAncestors();
        lineage.prepend(type.name());
        lineage.append(QStringLiteral("application/octet-stream"));
        const QStringList claimed = claimedTypes();
        QVERIFY(!claimed.isEmpty());
        for (const QString& name : lineage)
            QVERIFY2(!claimed.contains(name), qPrintable(name));
    }
};

QTEST_GUILESS_MAIN(DesktopEntriesTest)
#include "DesktopEntriesTest.moc"
