#pragma once
// Files and folders as each system opens, syncs and replaces them. Paths are
// UTF-8 on every system. A failure leaves the C library's code in errno on
// every system, so that callers word it with strerror alike. Every stream is
// binary: no byte is ever translated.
#include <cstdio>
#include <string>

#ifdef _WIN32
constexpr char PATH_SEPARATOR = '\\';
#else
constexpr char PATH_SEPARATOR = '/';
#endif

// What a path names, links followed. Absent: nothing by that name, or a
// folder on the way is a file.
enum class FileKind { Regular, Absent, Directory, Fifo, Device, Socket, Special };

// A regular file opened for reading, or null. Opening never waits (a FIFO
// with no writer would block a plain open for good). Null with *kind Regular
// or Absent: the open failed, errno says why; with another kind: the path
// names that and not a regular file.
std::FILE* openRegularFile(const char* path, FileKind* kind);
// The size in bytes of an open file; false when the system can't tell.
bool openFileSize(std::FILE* file, unsigned long long* size);

// The kind of file at `path`; false, with errno, when the system can't tell
// (other than by its absence).
bool fileKind(const std::string& path, FileKind* kind);
// The file a symbolic link leads to, so that replacing it keeps the link;
// any other path as it is.
std::string linkTarget(const std::string& path);
// Whether this user may write the existing file, and replace it: false,
// with errno, also where another program holds it open so that it cannot be
// replaced (Windows), EBUSY.
bool mayWrite(const std::string& path);

// A new empty file beside `target`, its name in *tempPath, with the
// permissions `target` has when it exists and those of a new file otherwise.
// Null, with nothing left behind, when it can't be made.
std::FILE* createTemporaryFor(const std::string& target, std::string* tempPath);
// Opens an existing file that is not a regular one (a device, a pipe) for
// writing as it is; a pipe with no reader fails at once instead of blocking.
std::FILE* openForWriting(const std::string& path);
// A new file readable by this user alone; null with errno EEXIST when the
// name is taken, so that no file is ever replaced.
std::FILE* createNewFile(const std::string& path);
// Puts a flushed stream's bytes on the disk.
bool syncFile(std::FILE* file);
// Gives `from` the name `to`, replacing a file of that name in one step: at
// any moment the name holds the old file whole or the new one. EBUSY: another
// program holds `to` open (Windows).
bool replaceFile(const std::string& from, const std::string& to);
// A new or renamed file's name is on the disk only once its folder is: syncs
// the folder that holds `path`. Best effort, since the file is whole anyway.
void syncFolderOf(const std::string& path);
void removeFile(const std::string& path);

// Only a name that is certainly absent counts: a dangling link is there, and
// any failure other than "no such file" counts as present.
bool pathCertainlyAbsent(const std::string& path);
// Makes the folder and any missing folder above it, each one made here
// private to this user. False, with errno and the folder that failed in
// *failed.
bool makePrivateFolders(const std::string& path, std::string* failed);
bool changeDirectory(const std::string& path);
