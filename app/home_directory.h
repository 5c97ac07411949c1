#pragma once
// The user's home directory, where the run starts so that the file choosers
// open there.
#include <pwd.h>

// Where the answer comes from, in the order asked: the login name's password
// entry (no login name without a controlling terminal: started from a menu,
// a container, Xvfb), the real user id's entry, then $HOME.
struct HomeLookups {
  const char* (*login)();
  const struct passwd* (*byName)(const char* name);
  const struct passwd* (*byRealUid)();
  const char* (*homeVariable)();
};
const HomeLookups& systemHomeLookups();

// The first home directory that a lookup gives, null when none does. Each
// password lookup is read before the next one may reuse its static entry.
const char* findHomeDirectory(const HomeLookups& lookups = systemHomeLookups());

// chdir to it; logs "Could not change to home directory." when no lookup
// knows it. A failing chdir is not reported: the run stays where it started.
void changeToHomeDirectory(const HomeLookups& lookups = systemHomeLookups());
