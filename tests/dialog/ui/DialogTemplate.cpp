/*
 * Decodes a compiled dialog template from memory into DialogTemplateData. ParseDialogTemplate
 * detects the plain or extended layout, then reads header, font and controls in that order through
 * one TemplateReader, whose position carries over from step to step. No read reports its own
 * failure: a read past the end yields 0 and clears a flag that stays cleared, and the flag is
 * looked at once, at the end.
 */
#include "DialogTemplate.h"

namespace {

// Reads the template's little-endian fields in order, WORD- and DWORD-aligned as
// the format lays them out; any read past the end marks the reader failed.
class TemplateReader {
 public:
  TemplateReader(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
  bool Ok() const { return m_ok; }

  uint16_t Word() {
    if (!Has(2)) return 0;
    const uint16_t value = static_cast<uint16_t>(m_data[m_at] | (m_data[m_at + 1] << 8));
    m_at += 2;
    return value;
  }
  DWORD Dword() {
    const DWORD low = Word();
    // The low word is read in a statement of its own, because the order in which the operands of |
    // are evaluated is not fixed.
    return low | (static_cast<DWORD>(Word()) << 16);
  }
  uint8_t Byte() {
    if (!Has(1)) return 0;
    return m_data[m_at++];
  }
  short Short() { return static_cast<short>(Word()); }
  std::wstring String() {
    std::wstring text;
    for (uint16_t ch = Word(); m_ok && ch; ch = Word()) text += static_cast<wchar_t>(ch);
    return text;
  }
  // A first word of 0xFFFF announces an ordinal in the next word, 0 means an empty name, and
  // anything else is already the first character of the text.
  TemplateName Name() {
    TemplateName name;
    const uint16_t first = Word();
    if (first == 0xFFFF) {
      name.isOrdinal = true;
      name.ordinal = Word();
    } else if (first != 0) {
      name.text += static_cast<wchar_t>(first);
      name.text += String();
    }
    return name;
  }
  // Rounds up to a multiple of 4 counted from the template's start: 18 becomes 20, and 20 stays
  // 20.
  void AlignDword() { m_at = (m_at + 3) & ~static_cast<size_t>(3); }
  void Skip(size_t count) { m_at += count; }

 private:
  bool Has(size_t count) {
    if (m_at + count > m_size) m_ok = false;
    return m_ok;
  }

  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
  bool m_ok = true;
};

void ReadControl(TemplateReader& in, bool extended, TemplateControl& control) {
  in.AlignDword();
  if (extended) {
    control.helpId = in.Dword();
    control.exStyle = in.Dword();
    control.style = in.Dword();
  } else {
    control.style = in.Dword();
    control.exStyle = in.Dword();
  }
  control.x = in.Short();
  control.y = in.Short();
  control.cx = in.Short();
  control.cy = in.Short();
  // The plain form holds a 16-bit id, sign-extended here so that 0xFFFF gives -1, the same value
  // as 0xFFFFFFFF in the extended form.
  control.id = extended ? static_cast<int>(in.Dword()) : static_cast<short>(in.Word());
  control.windowClass = in.Name();
  control.text = in.Name();
  control.extraBytes = in.Word();
  in.Skip(control.extraBytes);
}

void ReadHeader(TemplateReader& in, DialogTemplateData& dialog, uint16_t& count) {
  if (dialog.extended) {
    dialog.helpId = in.Dword();
    dialog.exStyle = in.Dword();
    dialog.style = in.Dword();
  } else {
    dialog.style = in.Dword();
    dialog.exStyle = in.Dword();
  }
  count = in.Word();
  dialog.x = in.Short();
  dialog.y = in.Short();
  dialog.cx = in.Short();
  dialog.cy = in.Short();
  dialog.menu = in.Name();
  dialog.windowClass = in.Name();
  dialog.caption = in.String();
}

void ReadFont(TemplateReader& in, DialogTemplateData& dialog) {
  // Without a font style the template has no font fields at all, and reading them would eat into
  // the first control.
  if (!(dialog.style & (DS_SETFONT | DS_SHELLFONT))) return;
  dialog.pointSize = in.Word();
  if (dialog.extended) {
    dialog.weight = in.Word();
    dialog.italic = in.Byte();
    dialog.charset = in.Byte();
  }
  dialog.face = in.String();
}

}  // namespace

bool ParseDialogTemplate(const void* data, size_t size, DialogTemplateData& dialog) {
  TemplateReader in(data, size);
  dialog = DialogTemplateData();
  const uint16_t version = in.Word();
  const uint16_t signature = in.Word();
  dialog.extended = version == 1 && signature == 0xFFFF;
  // A plain template has no version and signature; those four bytes were its style, so reading
  // starts again from the beginning.
  if (!dialog.extended) in = TemplateReader(data, size);
  uint16_t count = 0;
  ReadHeader(in, dialog, count);
  ReadFont(in, dialog);
  dialog.controls.resize(count);
  for (TemplateControl& control : dialog.controls) ReadControl(in, dialog.extended, control);
  return in.Ok();
}
