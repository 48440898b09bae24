// A program that only starts and ends, built with Prumo.exe's flags: what Wine charges any
// process, taken off Prumo.exe's figures.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
