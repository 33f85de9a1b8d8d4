/*
 * Finds a free file name by asking the caller's predicate about the plain name first, then about
 * numbered variants.
 */
#include "UniqueName.h"

QString UniqueName::pick(const QString& name, const std::function<bool(const QString&)>& isTaken) {
    if (!isTaken(name))
        return name;
    // Has no upper limit, so isTaken must answer false at some point.
    for (int number = 2;; ++number) {
        const QString candidate = numbered(name, number);
        if (!isTaken(candidate))
            return candidate;
    }
}

QString UniqueName::numbered(const QString& name, int number) {
    const qsizetype at = numberPosition(name);
    return name.left(at) + QLatin1Char('-') + QString::number(number) + name.mid(at);
}

qsizetype UniqueName::numberPosition(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // ".png" and "shot." count as having no extension and become ".png-2" and "shot.-2";
    // "a.tar.gz" becomes "a.tar-2.gz".
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    return hasExtension ? dot : name.size();
}
