/*
 * Reduces a list of measurements to median, minimum and maximum, each 0 for an empty list, and
 * formats them as one line.
 */
#include "Samples.h"

#include <algorithm>

double Samples::median() const {
    if (m_values.isEmpty())
        return 0;
    QList<double> sorted = m_values;
    std::sort(sorted.begin(), sorted.end());
    const qsizetype middle = sorted.size() / 2;
    // An even count averages the middle pair: 3, 1, 2, 10 sorts to 1, 2, 3, 10 and gives 2.5.
    return sorted.size() % 2 ? sorted.at(middle) : (sorted.at(middle - 1) + sorted.at(middle)) / 2;
}

double Samples::minimum() const {
    return m_values.isEmpty() ? 0 : *std::min_element(m_values.begin(), m_values.end());
}

double Samples::maximum() const {
    return m_values.isEmpty() ? 0 : *std::max_element(m_values.begin(), m_values.end());
}

QString Samples::summary(const QString& unit) const {
    // The median sets the decimals for the spread as well, so the three figures match.
    const int precision = median() < 10 ? 1 : 0;
    return QStringLiteral("%1 %2 (n=%3, %4–%5)")
        .arg(median(), 0, 'f', precision)
        .arg(unit)
        .arg(m_values.size())
        .arg(minimum(), 0, 'f', precision)
        .arg(maximum(), 0, 'f', precision);
}
