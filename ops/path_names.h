#pragma once
// Names shown for chosen files and proposed for new ones.
#include <string>

// The part of a path after its last '/', else after its last '\', else all of it.
const char* displayName(const char* path);
