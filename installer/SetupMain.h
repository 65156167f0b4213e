// The installer's main program: pre-set-up extraction, configuration,
// language, checks, pre-set-up programs, the page sequences around the
// installation, the final page and the clean-up that every exit passes.
#pragma once

#include <string>

#include "installer/Pages.h"

// Runs the set-up with Pages standing for the user; returns the exit code
// (TExitCode). The temporary folder is removed on every path.
int Main(TPageDriver& Pages);

// Extracts the "Presetup\" entries of the program's archive into the
// temporary folder with DLG_PRESETUP's progress; false after its error box.
bool PresetupExtract(TPageDriver& Pages);

// Reads [Config] and the flow's one [Display] key (ShowFinalDialog) into the
// set-up state; the look of the windows is the wizard's (ReadDisplaySettings).
void ReadConfiguration();

// Whether the machine is one of SupportedOS's tokens (empty: every system).
bool SystemSupported(const std::string& SupportedOS);

// The command line of Narvi: "/S", "/D=PATH", "/LOG=FILE", "/LANG=CODE",
// "--help". Returns -1 to run, else the exit code (help printed, or a bad
// argument).
int ParseSetupArguments(int argc, char** argv, bool& Unattended);
