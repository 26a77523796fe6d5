#pragma once
// The application object: starts the skinning kit and runs the main dialog.
#include "afx/AfxWinApp.h"

class CRomTrimApp : public CWinApp {
 public:
  CRomTrimApp() = default;
  ~CRomTrimApp() override = default;

  // Runs the main dialog modally; FALSE once it ends, so the program ends too.
  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};

extern CRomTrimApp theApp;
