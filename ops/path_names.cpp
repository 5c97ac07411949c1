#include "ops/path_names.h"

#include <cstring>

const char* displayName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash) return slash + 1;
  const char* backslash = std::strrchr(path, '\\');
  return backslash ? backslash + 1 : path;
}
