#pragma once

#include <QString>

// Where the instance socket and clipboard images live for this user's session:
// $XDG_RUNTIME_DIR when the session has one. Without it, a folder in the user's own cache
// folder ($XDG_CACHE_HOME/Ferrywick/runtime): a fixed name in the shared /tmp could be made
// first by another user, and any name the command line can find again is a name others can
// guess. Callers create it 0700 and check that it is theirs and private.
namespace RuntimeFolder {

// $XDG_RUNTIME_DIR, or the fallback folder; never empty.
QString base();
// True when base() is the session's runtime directory.
bool isSessionRuntimeDir();

} // namespace RuntimeFolder
