#pragma once

#include "LoginItemService.h"

// Launch at login through an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/ferrywick.desktop.
class XdgLoginItemService final : public LoginItemService {
public:
    // executablePath: the program the entry starts; empty means this program.
    explicit XdgLoginItemService(QString executablePath = {});

    static QString entryPath();
    // The entry's text, with the program quoted for the Exec key.
    static QString desktopEntry(const QString& executablePath);

    // The entry exists and is not switched off (Hidden=true or X-GNOME-Autostart-enabled=false).
    bool isEnabled() const override;
    // Writes the entry atomically, or removes it; enabling an enabled entry changes nothing.
    std::optional<QString> setEnabled(bool enabled) override;

private:
    QString m_executablePath;
};
