#pragma once
// The home folder lookups of the system the tests run on, answering what a
// test scripts; their order is tested beside them.
#include "app/home_directory.h"

const HomeLookups& scriptedHome();
// Every lookup fails but one, which gives `dir`; null: all fail.
void scriptHomeAnswer(const char* dir);
