#pragma once
// The file back end of the system the command line was built for.
#include "core/FileApi.h"

romtrim::FileSystem& SystemFiles();
