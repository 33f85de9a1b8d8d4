#pragma once

// The entry point of the window module (ferrywick-window.so), looked up by name by main.cpp.
extern "C" int ferrywickRunWindow(int argc, char* argv[]);
using RunWindow = int (*)(int argc, char* argv[]);
