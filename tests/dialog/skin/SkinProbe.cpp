/*
 * Works out which pixel of a test dialog to read and which colour belongs there. LookOf parses a
 * skin resource by itself, without asking the kit for its loaded skin; the point functions combine
 * that look's metrics with the dialog's present size.
 */
#include "SkinProbe.h"

#include "SkinTestWindows.h"
#include "skin/SkinFormat.h"

DialogLook LookOf(const char* resource, const char* section) {
  DialogLook look;
  HRSRC found = FindResourceA(nullptr, resource, "SKINMAGIC");
  if (!found) return look;
  Skin skin;
  if (ParseSkin(LockResource(LoadResource(nullptr, found)), SizeofResource(nullptr, found), skin) ==
      SkinParseResult::Ok)
    ResolveDialogLook(skin, section, look);
  return look;
}

static RECT Client(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  return r;
}

POINT FreeNearTop(HWND dialog, const DialogLook& look) {
  return {DialogPoint(dialog, 220, 0).x, look.frameWidth + look.bandHeight + 4};
}

POINT FreeNearBottom(HWND dialog, const DialogLook& look) {
  return {DialogPoint(dialog, 220, 0).x, Client(dialog).bottom - look.frameWidth - 3};
}

POINT OnFrame(HWND dialog) { return {1, Client(dialog).bottom / 2}; }

POINT OnBand(HWND dialog, const DialogLook& look) { return {Client(dialog).right / 2, look.bandHeight - 1}; }

// Scales the point from the stretched band back to the bitmap, so the look needs a band and a
// bandHeight above 0.
COLORREF BandColour(HWND dialog, const DialogLook& look) {
  const SkinBitmap& band = look.band;
  POINT at = OnBand(dialog, look);
  int column = at.x * band.width / Client(dialog).right;
  int row = at.y * band.height / look.bandHeight;
  // Rows are padded to a multiple of 4 bytes, and pixels are stored blue, green, red.
  size_t stride = (size_t(band.width) * 3 + 3) & ~size_t(3);
  const BYTE* p = band.pixels.data() + row * stride + column * 3;
  return RGB(p[2], p[1], p[0]);
}

POINT InsideButton() { return {5, 4}; }

POINT OnButtonBorder(HWND button) { return {0, Client(button).bottom / 2}; }
