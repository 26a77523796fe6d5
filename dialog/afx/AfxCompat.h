#pragma once
// What the framework keeps for programs written for older Windows.
#include <windows.h>

// Switches on the support for hosting ActiveX controls in dialogs. The program's
// dialogs host none, so there is nothing to switch on.
void AfxEnableControlContainer();

// True on Windows 4.0 and later, where controls are three-dimensional by themselves.
bool AfxHasBuiltIn3dControls();
