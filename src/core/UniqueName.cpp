#include "UniqueName.h"

QString UniqueName::pick(const QString& name, const std::function<bool(const QString&)>& isTaken) {
    if (!isTaken(name))
        return name;
    for (int number = 2;; ++number) {
        const QString candidate = numbered(name, number);
        if (!isTaken(candidate))
            return candidate;
    }
}

QString UniqueName::numbered(const QString& name, int number) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString suffix = QLatin1Char('-') + QString::number(number);
    if (!hasExtension)
        return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}
