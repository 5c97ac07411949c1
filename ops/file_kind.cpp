/*
 * Judges the open descriptor, not a path; a failed fstat gives false.
 */
#include "ops/file_kind.h"

#include <sys/stat.h>

bool isRegularFile(std::FILE* file) {
  struct stat st;
  return fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
}
