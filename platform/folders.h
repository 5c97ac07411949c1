#pragma once
// The folders the system knows for this user and this program.
#include <string>

#ifndef _WIN32
#include <pwd.h>
#endif

// Where the user's home comes from, in the order asked.
#ifdef _WIN32
// The user profile: %USERPROFILE%, then the system's known folder.
struct HomeLookups {
  const char* (*profileVariable)();
  const char* (*profileFolder)();
};
#else
// The login name's password entry (no login name without a controlling
// terminal: started from a menu, a container, Xvfb), the real user id's
// entry, then $HOME.
struct HomeLookups {
  const char* (*login)();
  const struct passwd* (*byName)(const char* name);
  const struct passwd* (*byRealUid)();
  const char* (*homeVariable)();
};
#endif
const HomeLookups& systemHomeLookups();

// The first home directory that a lookup gives, null when none does. Each
// lookup is read before the next one may reuse its static storage.
const char* findHomeDirectory(const HomeLookups& lookups = systemHomeLookups());

// The folder for the user's own data, from the environment: an absolute
// $XDG_DATA_HOME, else ~/.local/share; on Windows %LOCALAPPDATA%. Empty when
// none is set.
std::string userDataFolder();
// Why userDataFolder() is empty, for the log.
extern const char* const NO_USER_DATA_FOLDER;

// The folder the running program's executable is in; empty when the system
// does not say.
std::string programFolder();
