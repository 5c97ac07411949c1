#pragma once
// Whether an open file is a plain file on disk. A backup that fails removes
// only what it made: a device or pipe chosen as the target stays in place.
#include <cstdio>

bool isRegularFile(std::FILE* file);
