#pragma once
// A dialog template read back from its compiled resource, plain or extended.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// A name or an ordinal field of a template: ordinal when the field holds 0xFFFF.
struct TemplateName {
  bool isOrdinal = false;
  uint16_t ordinal = 0;
  std::wstring text;
};

struct TemplateControl {
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  int id = 0;
  TemplateName windowClass;
  TemplateName text;
  uint16_t extraBytes = 0;
};

struct DialogTemplateData {
  bool extended = false;
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  TemplateName menu;
  TemplateName windowClass;
  std::wstring caption;
  uint16_t pointSize = 0;
  uint16_t weight = 0;
  uint8_t italic = 0;
  uint8_t charset = 0;
  std::wstring face;
  std::vector<TemplateControl> controls;
};

// False when the bytes are not a whole template.
bool ParseDialogTemplate(const void* data, size_t size, DialogTemplateData& dialog);
