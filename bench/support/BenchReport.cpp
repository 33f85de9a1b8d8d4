/*
 * Prints the benchmarks' results to stdout as indented text, each line passing through print(),
 * which flushes it at once.
 */
#include "BenchReport.h"

#include <cstdio>

namespace {

void print(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    // run.sh shows progress as it comes; the benchmarks take minutes.
    std::fflush(stdout);
}

} // namespace

void BenchReport::heading(const QString& title) {
    print(QStringLiteral("\n== %1 ==").arg(title));
}

void BenchReport::row(const QString& label, const QString& figure, const QString& reference) {
    // Negative widths pad on the right, so the columns line up; a label or figure that is too long
    // is not cut but shifts the rest.
    QString line = QStringLiteral("  %1 %2").arg(label + QLatin1Char(':'), -34).arg(figure, -28);
    if (!reference.isEmpty())
        line += QStringLiteral(" | ") + reference;
    print(line);
}

void BenchReport::goal(const QString& goal, bool met) {
    print(QStringLiteral("  goal %1: %2").arg(goal, met ? QStringLiteral("met") : QStringLiteral("NOT met")));
}

void BenchReport::note(const QString& text) {
    print(QStringLiteral("  note: ") + text);
}
