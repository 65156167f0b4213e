// File and folder operations of the installer and the uninstaller.
//
// Names are Windows paths of the current system root ("C:\Program Files\x")
// or, where a caller already holds one, host paths (no drive letter and no
// '\'); see HostPath in nvUtils.h.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

// Appends '\' to a non-empty path that lacks it.
std::string IncludeTrailingBackslash(const std::string& Path);
// Removes a final '\' unless the path is a drive root such as "C:\".
std::string ExcludeTrailingBackslash(const std::string& Path);
// The folder part of a path up to and including its last '\' ("" without one).
std::string ExtractFilePath(const std::string& Path);
// The part of a path after its last '\' (the whole path without one).
std::string ExtractFileName(const std::string& Path);

// The path exists and is a folder.
bool DirectoryExists(const std::string& Path);
// The path exists and is a regular file (links followed).
bool FileExists(const std::string& Path);
// Something exists under the path: a file, a folder or a link (not followed).
bool PathExists(const std::string& Path);
// Creates every missing folder of the path from the root down (a final '\'
// is ignored); true when the folder exists afterwards.
bool ForceDirectories(const std::string& Path);
// Clears the file's attributes, then deletes it.
bool DeleteFileForce(const std::string& Name);
// Deletes everything in Folder (subfolders recursively, read-only files
// too) and, with RemoveFolder, the folder itself unless it is a bare drive.
// True only when every deletion succeeded. Symbolic links are deleted, never
// followed: a Folder that is a link is removed itself with RemoveFolder and
// left alone without.
//
// These functions write, create and delete nothing outside the system root:
// a name whose folders (or, when written through, whose final link) lead out
// of the root through a link fails (see HostPathForChange).
bool DeleteTree(const std::string& Folder, bool RemoveFolder);
// An 8-character name made from the local time that names no file or folder
// in Folder yet.
std::string UniqueName(const std::string& Folder);
// The name UniqueName builds for one moment: the day number (day of the
// year + 365 x (year mod 10) + (year mod 10) div 4) in 3 base-32 digits, then
// the hundredths of a second since midnight in 5; digits "0"-"9", "A"-"V".
std::string UniqueNameFor(const std::tm& LocalTime, int Milliseconds);
// Size of the file, -1 when it does not exist.
int64_t FileSize(const std::string& Name);
// The 8.3 form of an existing path, else the path unchanged.
std::string ShortPathName(const std::string& Path);
// Kilobytes free to the caller on the path's drive (on the first Windows 95
// releases the cluster count of the drive root, at most 2 GB); 0 when unknown.
int64_t DiskFreeKB(const std::string& Path);

// Called after each chunk: source, destination, the chunk's bytes, the
// source's size and the bytes copied so far; false stops the copy.
using TCopyProgress = std::function<bool(const std::string& Source, const std::string& Dest, int64_t ChunkBytes,
                                         int64_t SourceSize, int64_t Copied)>;
// Copies Source to Dest (created or truncated, or with Append added at its
// end) in chunks of 131,072 bytes, then gives Dest Source's last-write time
// and attributes. False when Source does not exist, a read or write fails,
// Progress says stop, or Source and Dest are the same file (which is left
// untouched).
bool CopyFileWithProgress(const std::string& Source, const std::string& Dest, const TCopyProgress& Progress,
                          bool Append);
// Replaces Dest by Source at the next restart: the NT family's delayed moves
// (delete Dest, then move Source to Dest), or two lines in the [Rename]
// section of wininit.ini on the 9x family ("NUL" = short Dest, short Dest =
// short Source).
bool ReplaceOnRestart(const std::string& Source, const std::string& Dest);
// Deletes Name at the next restart (delayed deletion, or "NUL=" line).
bool DeleteOnRestart(const std::string& Name);
// Restarts the system root's machine: applies the delayed moves and runs the
// RunOnce entries (each step is written to standard error as "restart: ...").
// True when the request was accepted.
bool RestartComputer();
