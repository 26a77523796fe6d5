#include "afx/AfxCompat.h"

#include "afx/AfxWinApp.h"

void AfxEnableControlContainer() {}

bool AfxHasBuiltIn3dControls() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExA(&version)) return true;
#pragma GCC diagnostic pop
  return version.dwMajorVersion >= 4;
}

// Windows 3.x needed CTL3D for this; no system this program runs on is that old.
BOOL CWinApp::Enable3dControlsStatic() { return AfxHasBuiltIn3dControls() ? TRUE : FALSE; }
