#include "afx/AfxWinApp.h"

// The framework runs the application object (theApp, ui/RomTrimApp.cpp).
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  return AfxWinMain(instance, previous, commandLine, show);
}
