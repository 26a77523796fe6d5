/*
 * Resolves a skin section into the plain colours and sizes that painting uses. The look starts
 * from its defaults, present values overwrite them, and the names of a band bitmap and a button
 * section are followed within the same skin.
 */
#include "skin/SkinLook.h"

namespace {

// Metrics are clamped so a hostile skin cannot ask for huge drawing work.
int Metric(const SkinSection& section, WORD key, int fallback, int limit) {
  DWORD value = 0;
  if (!section.Number(key, value)) return fallback;
  // Compared unsigned, before the cast: FFFFFFFF (hex) becomes the limit, not -1.
  return value > DWORD(limit) ? limit : int(value);
}

void ResolveButton(const SkinSection& s, ButtonLook& b) {
  s.Colour(kKeyFace, b.face);
  s.Colour(kKeyFaceBottom, b.faceBottom);
  s.Colour(kKeyFacePressed, b.facePressed);
  s.Colour(kKeyBorder, b.border);
  s.Colour(kKeyText, b.text);
  s.Colour(kKeyFocus, b.focus);
  s.Colour(kKeyDisabledText, b.disabledText);
}

}  // namespace

bool ResolveDialogLook(const Skin& skin, const std::string& section, DialogLook& out) {
  const SkinSection* s = skin.Section(section);
  if (!s) return false;
  DialogLook look;
  s->Colour(kKeyBackTop, look.backTop);
  // A section that gives only the top colour gets a flat background, not a blend into the default
  // bottom colour.
  look.backBottom = look.backTop;
  s->Colour(kKeyBackBottom, look.backBottom);
  s->Colour(kKeyText, look.text);
  s->Colour(kKeyFrame, look.frame);
  look.frameWidth = Metric(*s, kKeyFrameWidth, 0, 16);
  look.bandHeight = Metric(*s, kKeyBandHeight, 0, 64);
  std::string name;
  if (s->Name(kKeyBandBitmap, name) && skin.Bitmap(name)) look.band = *skin.Bitmap(name);
  // A missing or unknown button section leaves skinButtons false.
  if (s->Name(kKeyButtonSection, name) && skin.Section(name)) {
    look.skinButtons = true;
    ResolveButton(*skin.Section(name), look.button);
  }
  out = std::move(look);
  return true;
}
