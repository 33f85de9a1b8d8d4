// wayland-scanner emits the interface tables as C. They are compiled here as C++ after the
// headers, whose extern "C" declarations give the tables C linkage and keep them external.
#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

// The tables' hidden-visibility marker comes after the headers' declarations, where GCC
// ignores it; inside a static library it would change nothing anyway.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#include "ext-data-control-v1-protocol.c"
#include "wlr-data-control-unstable-v1-protocol.c"
#pragma GCC diagnostic pop
