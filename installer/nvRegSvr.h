// The installer serves as the system's "regsvr32.exe": started under that
// name it registers the self-registering server its command line names
// (through CallServerRegistration of installer_common/nvSystem.h). When a server can
// only be registered at the next start of the system (its file was in use),
// the installer puts that program into the system folder (its own program
// image, without the archive) for the RunOnce command to find.
#pragma once

#include <string>

// The "regsvr32.exe" command line: [/s] [/u] FILE. Exit code 0 on success,
// 3 when the file cannot be loaded or lacks the function, 1 on a bad command line.
int RegSvr32Main(int argc, char** argv);
// True when argv[0] names the "regsvr32.exe" program.
bool IsRegSvr32Name(const std::string& Argv0);

// Makes sure the system folder holds "regsvr32.exe"; false when it could not
// be put there.
bool InstallRegSvr32();
