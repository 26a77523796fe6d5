#pragma once
// A path in a JSON line, in the form every command's lines share.
#include <nlohmann/json.hpp>
#include <string>

// line[key] is the path (invalid UTF-8 replaced when printed); when it is not UTF-8,
// key_bytes holds its exact bytes (base64), so that a script can name the file again.
void AddPath(nlohmann::ordered_json& line, const char* key, const std::string& path);

struct ImageResult;
// An archive's entry: "archive" (its path) and "entry" (its name in it), as AddPath
// writes paths; nothing for an image file.
void AddEntryPaths(nlohmann::ordered_json& line, const ImageResult& result);
