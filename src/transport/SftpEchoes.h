#pragma once

#include <QByteArray>
#include <QByteArrayView>

// sftp in batch mode echoes each command ("sftp> put ..."), line-buffered, just before it runs
// it, and leaves at the first one that fails: the echoes say how far it got. Counts them in
// output that arrives in pieces.
class SftpEchoes {
public:
    // How many of the lines this piece completes are echoes.
    int add(QByteArrayView piece) {
        m_partialLine += piece;
        int echoes = 0;
        qsizetype lineStart = 0;
        for (qsizetype end = m_partialLine.indexOf('\n'); end >= 0;
             end = m_partialLine.indexOf('\n', lineStart)) {
            if (QByteArrayView(m_partialLine).sliced(lineStart, end - lineStart).startsWith("sftp> "))
                ++echoes;
            lineStart = end + 1;
        }
        m_partialLine.remove(0, lineStart);
        return echoes;
    }

private:
    QByteArray m_partialLine;
};
