// A self-registering server for the installer's tests: registering leaves a
// file "<library>.registered" beside the library, unregistering removes it.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

std::string markerPath() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&markerPath), &info) == 0 || info.dli_fname == nullptr) return "";
    return std::string(info.dli_fname) + ".registered";
}

}  // namespace

extern "C" long DllRegisterServer() {
    if (std::FILE* f = std::fopen(markerPath().c_str(), "w")) std::fclose(f);
    return 0;
}

extern "C" long DllUnregisterServer() {
    ::unlink(markerPath().c_str());
    return 0;
}
