// Pieces of the machine that the installer and the uninstaller name alike:
// the registry keys they share, the value names of files in them, temporary
// file names, whether a file is in use, and self-registering servers.
#pragma once

#include <string>

extern const char kUninstallKey[];   // HKLM\...\CurrentVersion\Uninstall
extern const char kSharedDllsKey[];  // HKLM\...\CurrentVersion\SharedDLLs
extern const char kRunOnceKey[];     // HKLM\...\CurrentVersion\RunOnce
extern const char kFontsKey[];       // HKLM\...\CurrentVersion\Fonts

// The registry path of a value named by a file path (SharedDLLs counts,
// RunOnce commands): Key + "\'" + the path with every "'" doubled + "'", so
// the '\' of the path stay inside the value name.
std::string RegFileValuePath(const std::string& Key, const std::string& FilePath);

// A registry key ("ROOT\key\...") the uninstaller must never delete: a
// root, a key of fewer than three elements, one of the shared keys above
// itself, or a path of an unknown root.
bool IsProtectedRegKey(const std::string& KeyPath);

// Creates a new empty file "<first three letters of Prefix><4 hex digits>.tmp"
// in Folder (a Windows path), as the system makes temporary names, and
// returns its Windows path; "" when none could be made.
std::string MakeTempFileName(const std::string& Folder, const std::string& Prefix);

// True when another program holds the file open for itself (an exclusive
// lock on it), as a running program holds its own file: such a file cannot be
// replaced or deleted now.
bool FileInUse(const std::string& Name);
// The same for a host path.
bool HostFileInUse(const std::string& HostName);
// Deletes a host file, read-only or not, with its attributes (a link is
// deleted, never followed).
bool HostDeleteFile(const std::string& HostName);
// Deletes a host file unless it is in use: 1 deleted, 0 not there, -1 in
// use or not deletable.
int HostDeleteUnusedFile(const std::string& HostName);
// The same for Name in the open host folder Folder (a descriptor).
int HostDeleteUnusedFileAt(int Folder, const std::string& Name);

// Loads File (a self-registering server: a shared object) and calls its
// DllRegisterServer, or with Unregister its DllUnregisterServer; false when
// the file cannot be loaded or lacks the function.
bool CallServerRegistration(const std::string& File, bool Unregister);
