#include "afx/AfxLoadString.h"

#include "afx/AfxInstance.h"

std::wstring AfxLoadStringW(UINT id) {
  const wchar_t* text = nullptr;
  // A length of 0 asks for a pointer into the resource itself, not a copy.
  const int length = LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || !text) return std::wstring();
  return std::wstring(text, static_cast<size_t>(length));
}
