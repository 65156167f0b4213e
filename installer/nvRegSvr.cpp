/*
 * Lets the installer stand in for the system's regsvr32 program. IsRegSvr32Name checks argv[0],
 * and RegSvr32Main parses the switches and passes the single file to CallServerRegistration.
 * InstallRegSvr32 puts the leading program-image part of the installer's own file into the system
 * folder, but only when no file of that name exists there yet.
 */
#include "installer/nvRegSvr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "installer/Common.h"
#include "installer/Unpack.h"
#include "installer_common/nvFileUtils.h"
#include "installer_common/nvStrUtils.h"
#include "installer_common/nvSystem.h"
#include "installer_common/nvUtils.h"
#include "platform/sysroot/sysroot.h"

bool IsRegSvr32Name(const std::string& Argv0) {
    // Keeps only the part after the last '/' or '\\', so a full path such as
    // "C:\\WIN\\REGSVR32.EXE" is compared as "REGSVR32.EXE".
    std::string name = Argv0.substr(Argv0.find_last_of("/\\") == std::string::npos ? 0 : Argv0.find_last_of("/\\") + 1);
    return SameText(name, "regsvr32.exe") || SameText(name, "regsvr32");
}

int RegSvr32Main(int argc, char** argv) {
    bool silent = false, unregister = false;
    std::string file;
    // Switches may appear in any order. The first other argument is the file, and a second one
    // ends with exit code 1 and no message.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (SameText(a, "/s")) silent = true;
        else if (SameText(a, "/u")) unregister = true;
        else if (file.empty()) file = a;
        else return 1;
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: regsvr32 [/s] [/u] FILE\n");
        return 1;
    }
    const bool ok = CallServerRegistration(file, unregister);
    // A failure is reported even under /s. Only a success is kept quiet.
    if (!silent || !ok)
        std::fprintf(stderr, "regsvr32: %s %s %s\n", unregister ? "unregistering" : "registering", file.c_str(),
                     ok ? "succeeded" : "failed");
    return ok ? 0 : 3;
}

bool InstallRegSvr32() {
    const std::string target = platform::currentSystemRoot().systemDir() + "\\regsvr32.exe";
    const std::string host = HostPathForChange(target, true);  // written through a link
    struct stat st;
    if (host.empty()) return false;
    // An existing file is left as it is, whatever its content.
    if (::stat(host.c_str(), &st) == 0) return true;
    // This program's image ends where its archive starts.
    TArchive archive(CommonState().ProgramFile);
    // An embedded archive starts at BaseOffset, so only the bytes before it are copied. Otherwise
    // the whole file is taken.
    const uint64_t image = archive.Zip().Embedded ? archive.Zip().BaseOffset : archive.Zip().FileSize();
    const std::string source = HostPath(CommonState().ProgramFile);
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::string data(image, '\0');
    const bool read = HostReadAt(in, 0, &data[0], data.size());
    ::close(in);
    if (!read) return false;
    if (!HostReplaceFileContent(host, data, HostWriteBlock)) return false;
    // The copy is made executable for the host.
    return ::chmod(host.c_str(), 0755) == 0;
}
