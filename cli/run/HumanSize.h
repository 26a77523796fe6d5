#pragma once
// A size as every line of the command line tells it.
#include <cstdint>
#include <string>

// "512 B", "1.5 KiB", "25.6 MiB", "1.1 GiB".
std::string HumanSize(uint64_t bytes);
