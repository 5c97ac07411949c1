/*
 * Lets a table skip one case, printing the reason, while its others run.
 */
#include "support/test_system.h"

#include <iostream>

bool caseRunsWith(SystemFeature feature, const std::string& name) {
  const char* why = lacks(feature);
  if (why) std::cout << "[  SKIPPED ] case '" << name << "': " << why << "\n";
  return !why;
}
