#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>

// Repeated measurements of one quantity, in milliseconds (or any one unit).
class Samples {
public:
    void add(double value) { m_values.append(value); }
    qsizetype count() const { return m_values.size(); }
    bool isEmpty() const { return m_values.isEmpty(); }

    double median() const;
    double minimum() const;
    double maximum() const;

    // "143 ms (n=20, 131–170)": the median first, then how many and the spread.
    QString summary(const QString& unit = QStringLiteral("ms")) const;

private:
    QList<double> m_values;
};

// Milliseconds since the timer started, with sub-millisecond precision.
inline double millisecondsSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// A positive whole number from the environment variable `name`, or `fallback`.
inline int positiveEnvironmentInt(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}
