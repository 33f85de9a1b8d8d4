#pragma once

// Puts a freshly started X server's memory allocator in the state a desktop's long-running one
// has been in for ages. Until the server has once freed a block larger than a clipboard chunk,
// glibc gives each large request and property freshly mapped pages and returns them to the
// system afterwards: about 650 page faults in the server for every screenshot that passes
// through it. Whichever copy benchmark ran first on a new Xvfb paid for that, and whichever ran
// after did not. One large property, set and deleted, makes the allocator keep such blocks.
// False when the server cannot be reached.
bool warmUpXServer();
