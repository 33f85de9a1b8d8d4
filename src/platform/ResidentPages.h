#pragma once

// Drops this process's hold on the pages of its mapped files (the code and read-only data of
// its libraries). Nothing changes in what the process sees: a page used again is mapped back
// from the file on its first touch, normally from the kernel's cache.
namespace ResidentPages {

// For a process that goes quiet for a long time after heavy use, such as a tray program
// after its window was closed: the window's libraries would otherwise stay resident, and
// shielded from reclaim, for nothing. Returns how many mappings were let go.
int releaseFileBacked();

} // namespace ResidentPages
