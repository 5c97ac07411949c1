#pragma once
// The home folder lookups of the system the tests run on, answering what a
// test scripts. Each system lists its lookups' cases; test_home_directory.cpp
// checks them all the same way.
#include <cstddef>

#include "app/home_directory.h"

const HomeLookups& scriptedHome();
// Every lookup fails but one, which gives `dir`; null: all fail.
void scriptHomeAnswer(const char* dir);

// One case of the system's lookups: what findHomeDirectory must give (null:
// nothing) once scriptHomeCase(its index) has set the answers.
struct HomeCase {
  const char* name;
  const char* expected;
};
std::size_t homeCaseCount();
const HomeCase& homeCase(std::size_t index);
void scriptHomeCase(std::size_t index);
