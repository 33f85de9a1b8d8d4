#pragma once

#include <QString>

// The user's local folders as the desktop names them.
namespace LocalFolders {

// The pictures folder named in $XDG_CONFIG_HOME/user-dirs.dirs; empty when the file names
// none, or names the home folder itself (which is how a folder is switched off there).
QString picturesFolder();

// Where screenshots are looked for unless the user chose a folder: "Screenshots" in the
// pictures folder, where the desktops save them, else "Desktop" in the home folder.
QString defaultScreenshotFolder();

// A local folder as the user wrote it, made absolute and clean: a leading "~" is the home
// folder, and so is the start of a relative path. Empty stays empty.
QString resolved(const QString& folder);

// The nearest existing folder above `path` (not `path` itself); empty when there is none.
QString nearestExistingParent(const QString& path);

// The path with the home folder shown as "~", for the user to read.
QString displayPath(const QString& path);

} // namespace LocalFolders
