#pragma once
// Message maps: each class that handles messages has a static table of entries,
// chained to its base class's table. An entry names a message (and for WM_COMMAND a
// notification code and control id) and a small thunk that calls the named handler.
#include <windows.h>

class CCmdTarget;

// Calls one handler; result receives what the window procedure is to return.
using AfxMsgThunk = void (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT& result);

struct AfxMsgMapEntry {
  UINT message;  // 0 ends the table
  UINT code;     // WM_COMMAND only: the notification code
  UINT id;       // WM_COMMAND only: the command or control id
  AfxMsgThunk thunk;
};

struct AfxMessageMap {
  const AfxMessageMap* (*base)();  // null at the root
  const AfxMsgMapEntry* entries;
};

// Something that receives messages through its message map.
class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;
  virtual const AfxMessageMap* GetMessageMap() const { return GetThisMessageMap(); }
  static const AfxMessageMap* GetThisMessageMap();

  // Runs the first entry, most derived class first, that matches; false when none does.
  bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
};

#define DECLARE_MESSAGE_MAP()                          \
 public:                                               \
  static const AfxMessageMap* GetThisMessageMap();     \
  const AfxMessageMap* GetMessageMap() const override; \
                                                       \
 private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                         \
  const AfxMessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AfxMessageMap* theClass::GetThisMessageMap() {                                 \
    using ThisClass = theClass;                                                        \
    static_assert(sizeof(ThisClass) > 0, "a complete class");                          \
    static const AfxMessageMap* (*const baseMap)() = &baseClass::GetThisMessageMap;    \
    static const AfxMsgMapEntry entries[] = {
#define END_MESSAGE_MAP()                              \
  { 0, 0, 0, nullptr }                                 \
  }                                                    \
  ;                                                    \
  static const AfxMessageMap map = {baseMap, entries}; \
  return &map;                                         \
  }

#define AFX_THUNK(body)                                                   \
  [](CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT& result) { \
    ThisClass* self = static_cast<ThisClass*>(target);                    \
    (void)self;                                                           \
    (void)wParam;                                                         \
    (void)lParam;                                                         \
    (void)result;                                                         \
    body;                                                                 \
  }

// void handler()
#define ON_COMMAND(id, handler) {WM_COMMAND, 0, static_cast<UINT>(id), AFX_THUNK((self->*(handler))())},
#define ON_BN_CLICKED(id, handler) {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), AFX_THUNK((self->*(handler))())},
// LRESULT handler(WPARAM, LPARAM)
#define ON_MESSAGE(message, handler) \
  {static_cast<UINT>(message), 0, 0, AFX_THUNK(result = (self->*(handler))(wParam, lParam))},
// void OnSysCommand(UINT id, LPARAM lParam)
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, 0, AFX_THUNK(self->OnSysCommand(static_cast<UINT>(wParam), lParam))},
// void OnPaint()
#define ON_WM_PAINT() {WM_PAINT, 0, 0, AFX_THUNK(self->OnPaint())},
// HCURSOR OnQueryDragIcon()
#define ON_WM_QUERYDRAGICON() \
  {WM_QUERYDRAGICON, 0, 0, AFX_THUNK(result = reinterpret_cast<LRESULT>(self->OnQueryDragIcon()))},
// void OnDropFiles(HDROP drop): the handler owns the drop and finishes it
#define ON_WM_DROPFILES() {WM_DROPFILES, 0, 0, AFX_THUNK(self->OnDropFiles(reinterpret_cast<HDROP>(wParam)))},
