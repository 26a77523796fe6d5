/*
 * Paints dialog backgrounds, push buttons and the caption's close glyph from a resolved look or
 * the system colours. Backgrounds and buttons are built up in layers, fill first and then borders
 * and text, so the order of the calls decides what stays visible. Fills, gradients and frames all
 * come down to one solid rectangle fill. Objects selected into the DC are put back before the
 * function returns, while the text colour and background mode stay as button painting set them.
 */
#include "skin/SkinPaint.h"

#include <vector>

namespace {

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
  COLORREF old = SetBkColor(dc, colour);
  // With ETO_OPAQUE and no text, this fills the rectangle with the background colour, and no brush
  // has to be made and deleted.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

BYTE Mix(BYTE from, BYTE to, int step, int steps) {
  // Signed arithmetic lets a channel fall as well as rise: from 228 to 168 at step 50 of 101 gives
  // 228 - 60 * 50 / 100 = 198. The inner test avoids dividing by zero when there is a single step.
  return BYTE(from + (int(to) - int(from)) * step / (steps > 1 ? steps - 1 : 1));
}

// Strips of 2 pixels keep the gradient smooth at a fraction of the fills.
void FillGradient(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom) {
  int height = rect.bottom - rect.top;
  for (int y = 0; y < height; y += 2) {
    COLORREF c =
        RGB(Mix(GetRValue(top), GetRValue(bottom), y, height), Mix(GetGValue(top), GetGValue(bottom), y, height),
            Mix(GetBValue(top), GetBValue(bottom), y, height));
    RECT strip = {rect.left, rect.top + y, rect.right, rect.top + y + 2};
    // An odd height leaves a one-pixel strip at the end: a height of 5 gives rows 0-2, 2-4 and
    // 4-5.
    if (strip.bottom > rect.bottom) strip.bottom = rect.bottom;
    FillSolid(dc, strip, c);
  }
}

void PaintBand(HDC dc, int width, const DialogLook& look) {
  if (look.bandHeight <= 0) return;
  const SkinBitmap& band = look.band;
  if (band.pixels.empty()) {
    RECT rect = {0, 0, width, look.bandHeight};
    FillSolid(dc, rect, look.frame);
    return;
  }
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = band.width;
  info.bmiHeader.biHeight = -band.height;  // rows are stored top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // This mode drops surplus rows and columns when shrinking; the DC's default would combine their
  // colours and darken the band.
  int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, 0, 0, width, look.bandHeight, 0, 0, band.width, band.height, band.pixels.data(), &info,
                DIB_RGB_COLORS, SRCCOPY);
  SetStretchBltMode(dc, oldMode);
}

void PaintFrame(HDC dc, const RECT& rect, int thickness, COLORREF colour) {
  if (thickness <= 0) return;
  RECT edges[4] = {
      {rect.left, rect.top, rect.right, rect.top + thickness},
      {rect.left, rect.bottom - thickness, rect.right, rect.bottom},
      {rect.left, rect.top, rect.left + thickness, rect.bottom},
      {rect.right - thickness, rect.top, rect.right, rect.bottom},
  };
  for (const RECT& edge : edges) FillSolid(dc, edge, colour);
}

std::vector<wchar_t> WindowText(HWND window) {
  // One more than the length for the NUL. The zero fill leaves an empty string if the text cannot
  // be read.
  std::vector<wchar_t> text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
  GetWindowTextW(window, text.data(), int(text.size()));
  return text;
}

void PaintButtonText(HDC dc, HWND button, RECT rect, COLORREF colour) {
  std::vector<wchar_t> text = WindowText(button);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  UINT format = DT_CENTER;
  // Hides the underline of the access key but still takes the & out of the text.
  if (SendMessageW(button, WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL) format |= DT_HIDEPREFIX;
  // DT_VCENTER works on single lines only, so wrapped text is measured first and moved down by
  // half the spare height: 26 pixels of text in 40 leave 14, and the top moves by 7. Text taller
  // than the button starts at its top edge.
  if (GetWindowLongW(button, GWL_STYLE) & BS_MULTILINE) {
    RECT measured = rect;
    DrawTextW(dc, text.data(), -1, &measured, format | DT_WORDBREAK | DT_CALCRECT);
    int spare = (rect.bottom - rect.top) - (measured.bottom - measured.top);
    if (spare > 0) rect.top += spare / 2;
    format |= DT_WORDBREAK;
  } else {
    format |= DT_VCENTER | DT_SINGLELINE;
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  DrawTextW(dc, text.data(), -1, &rect, format);
  // The font belongs to the button or the system, so it is deselected and not deleted.
  SelectObject(dc, oldFont);
}

}  // namespace

void PaintDialogBackground(HDC dc, int width, int height, const DialogLook& look) {
  RECT client = {0, 0, width, height};
  FillGradient(dc, client, look.backTop, look.backBottom);
  PaintBand(dc, width, look);
  PaintFrame(dc, client, look.frameWidth, look.frame);
}

void PaintPushButton(HDC dc, HWND button, const ButtonLook& look) {
  RECT rect;
  GetClientRect(button, &rect);
  bool pressed = (SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
  bool enabled = IsWindowEnabled(button) != FALSE;
  bool isDefault = (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  if (pressed)
    FillSolid(dc, rect, look.facePressed);
  else
    FillGradient(dc, rect, look.face, look.faceBottom);
  PaintFrame(dc, rect, isDefault ? 2 : 1, look.border);
  if (GetFocus() == button) {
    RECT focus = rect;
    // Three pixels in, the focus frame stays clear of the default button's two-pixel border.
    InflateRect(&focus, -3, -3);
    PaintFrame(dc, focus, 1, look.focus);
  }
  RECT text = rect;
  // The text moves one pixel right and down with the press; border and focus frame stay put.
  if (pressed) OffsetRect(&text, 1, 1);
  PaintButtonText(dc, button, text, enabled ? look.text : look.disabledText);
}

bool SystemHasCaptionGlyphs() {
  // Worked out once per process, so a font installed later goes unnoticed until the next start.
  static const bool has = [] {
    HDC dc = GetDC(nullptr);
    if (!dc) return true;
    // CreateFontA succeeds even when the face is missing, as GDI maps to a near match on
    // selection. The face name read back from the DC tells which font was really chosen.
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SYMBOL_CHARSET, 0, 0, 0, 0, "Marlett");
    char face[LF_FACESIZE] = {};
    if (font) {
      HGDIOBJ old = SelectObject(dc, font);
      GetTextFaceA(dc, sizeof face, face);
      SelectObject(dc, old);
      DeleteObject(font);
    }
    ReleaseDC(nullptr, dc);
    return !font || lstrcmpiA(face, "Marlett") == 0;  // no font at all: leave the system alone
  }();
  return has;
}

RECT CaptionCloseButton(HWND window) {
  RECT none = {0, 0, 0, 0};
  LONG style = GetWindowLongA(window, GWL_STYLE);
  LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain bit test would
  // accept a window with only a border.
  if ((style & WS_CAPTION) != WS_CAPTION || !(style & WS_SYSMENU) || (exStyle & WS_EX_TOOLWINDOW)) return none;
  RECT outer;
  if (!GetWindowRect(window, &outer)) return none;
  RECT inside = {0, 0, outer.right - outer.left, outer.bottom - outer.top};
  // The frame around the caption: sizing, dialog (the caption implies WS_DLGFRAME) or thin.
  if (style & WS_THICKFRAME)
    InflateRect(&inside, -GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME));
  else
    InflateRect(&inside, -GetSystemMetrics(SM_CXDLGFRAME), -GetSystemMetrics(SM_CYDLGFRAME));
  // For a window 300 wide with a 3-pixel frame and 18-pixel caption buttons, this gives x from 279
  // to 295 and y from 5 to 19.
  RECT button = {inside.right - GetSystemMetrics(SM_CXSIZE), inside.top + 2, inside.right - 2,
                 inside.top + GetSystemMetrics(SM_CYSIZE) - 2};
  return button.right > button.left && button.bottom > button.top ? button : none;
}

void PaintCloseGlyph(HDC dc, const RECT& button) {
  RECT face = button;
  InflateRect(&face, -2, -2);  // the button's raised edge stays as the system drew it
  int width = face.right - face.left, height = face.bottom - face.top;
  // On a face this small nothing is painted, and what the system drew remains.
  if (width < 4 || height < 4) return;
  FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
  // A cross two pixels thick in a centred square of about two thirds of the face.
  int side = (height < width ? height : width) * 2 / 3;
  // A 16 by 14 button has a 12 by 10 face, so the side is 10 * 2 / 3 = 6, set 3 in from the left
  // and 2 from the top. The smallest face, 4 pixels, would give 2 and is raised to 3.
  if (side < 3) side = 3;
  int left = face.left + (width - side) / 2, top = face.top + (height - side) / 2;
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  if (!pen) return;
  HGDIOBJ old = SelectObject(dc, pen);
  for (int dx = 0; dx < 2; ++dx) {
    MoveToEx(dc, left + dx, top, nullptr);
    LineTo(dc, left + side + dx, top + side);      // LineTo leaves out the last pixel
    MoveToEx(dc, left + side - dx, top, nullptr);  // the mirror image of the first stroke
    LineTo(dc, left - dx, top + side);
  }
  // The pen must leave the DC before it is deleted, as GDI does not delete a selected pen.
  SelectObject(dc, old);
  DeleteObject(pen);
}
