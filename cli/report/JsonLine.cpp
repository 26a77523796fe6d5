/*
 * Turns a JSON object into one compact line ending in a newline, appended to a buffer or sent to
 * stdout.
 */
#include "cli/report/JsonLine.h"

#include <cstdio>

#include "files/system/ConsoleText.h"

void AppendJsonLine(const nlohmann::ordered_json& line, std::string& out) {
  out += line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  out += '\n';
}

void PutJsonLine(const nlohmann::ordered_json& line) {
  std::string text;
  AppendJsonLine(line, text);
  PutText(stdout, text);
}
