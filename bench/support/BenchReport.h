#pragma once

#include <QString>

// The lines every benchmark prints: each figure beside the reference it is judged by.
class BenchReport {
public:
    static void heading(const QString& title);
    static void row(const QString& label, const QString& figure, const QString& reference = QString());
    static void goal(const QString& goal, bool met);
    static void note(const QString& text);
};
