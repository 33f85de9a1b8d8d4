#pragma once

#include <QString>

#include <functional>

// Names that do not replace an earlier file: "shot.png", then "shot-2.png", "shot-3.png", …
class UniqueName {
public:
    UniqueName() = delete;

    // name itself when it is free, else the first free numbered form.
    static QString pick(const QString& name, const std::function<bool(const QString&)>& isTaken);
    // The number goes before the extension; a leading dot starts a hidden name, not one.
    static QString numbered(const QString& name, int number);
    // Where numbered() puts "-<number>": before the extension, or at the end.
    static qsizetype numberPosition(const QString& name);
};
