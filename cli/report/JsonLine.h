#pragma once
// One JSON line, as every command's lines are printed.
#include <nlohmann/json.hpp>
#include <string>

// line appended to out, with its newline; invalid UTF-8 in it (a path's bytes on POSIX)
// replaced, not a reason to stop.
void AppendJsonLine(const nlohmann::ordered_json& line, std::string& out);
// line printed on stdout.
void PutJsonLine(const nlohmann::ordered_json& line);
