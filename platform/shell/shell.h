// Shell "open": starts a program or opens a document, as the programs ask the
// desktop shell to.
//
// Finding the file: a name without a folder is looked for in the current
// folder, then in the folder of the running program; a name with a folder
// (absolute or relative to the current folder) is taken as it is. Names match
// without regard to letter case, as on the original platform. A program name
// ending in ".exe" also finds the host program of the same name without the
// extension ("pirkel.exe" finds "pirkel"), since host programs carry none.
//
// Programs: names ending in ".exe", ".com", ".bat" or ".cmd", or without an
// extension, that name an executable file. A program starts detached (its own
// session, not a child the caller must reap) with its parameters split by the
// platform's command-line rules and, unless a folder is given, the folder it
// was found in as its working folder; or the caller waits for it to end.
//
// Documents: any other existing file opens with the desktop's opener
// (`xdg-open`, looked up on PATH) when one exists.
//
// Paths here are host paths; Windows paths of the system root are mapped by
// the caller first (platform/sysroot).
#pragma once

#include <string>
#include <vector>

namespace platform {

// How the program's window should appear; host programs choose their own
// window, so this is passed on only as a request.
enum class ShowCommand { Normal, Maximised, Minimised, Hidden };

struct ShellOpenRequest {
    std::string file;                        // program or document name or host path
    std::string parameters;                  // program command line, platform quoting rules
    std::string directory;                   // working folder; empty = the folder the file is in
    ShowCommand show = ShowCommand::Normal;  // window request
    bool wait = false;                       // wait for a program to end (documents never wait)
};

struct ShellOpenResult {
    bool started = false;       // the program or the opener was started
    bool isProgram = false;     // the file was run as a program (else opened as a document)
    std::string resolvedPath;   // host path of the file that was found
    int exitCode = -1;          // with wait: the program's exit code (-1 when killed by a signal)
    std::string error;          // why nothing started
};

ShellOpenResult shellOpen(const ShellOpenRequest& request);

// Short form: opens `file` without parameters and without waiting; the
// result says whether anything started (callers that ignore failures may
// ignore it).
bool shellOpen(const std::string& file, ShowCommand show = ShowCommand::Normal);

// The host path `file` resolves to, as shellOpen finds it; "" when nothing
// matches. `isProgram` tells how it would be opened.
std::string findShellFile(const std::string& file, bool& isProgram);

// Splits a command line into arguments the way the platform's programs split
// theirs: blanks separate; double quotes group; 2n backslashes before a quote
// give n backslashes and the quote acts; 2n+1 give n and a literal quote;
// other backslashes are literal; "" inside quotes is a literal quote.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

// Folder of the running program (no final '/'); "" when unknown.
std::string runningProgramFolder();

// Whether a file name ends in a program extension (".exe", ".com", ".bat",
// ".cmd", any letter case): the files Windows runs, which the host runs only
// when they are executable.
bool hasProgramExtension(const std::string& path);

// Host path of an executable named `name` on PATH; "" when there is none.
std::string findOnPath(const std::string& name);

}  // namespace platform
