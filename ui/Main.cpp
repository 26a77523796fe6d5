#include <windows.h>

// Start-up placeholder until the application object runs the main dialog.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
