/* Preloaded into a program by bench_startup: after every buffer swap it writes
 * the CLOCK_MONOTONIC time in nanoseconds, one line per swap, to the file
 * descriptor named by PIRKEL_SWAP_PROBE_FD. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef void (*SwapFn)(void*);

void SDL_GL_SwapWindow(void* window) {
    static SwapFn real;
    if (!real) real = (SwapFn)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);
    const char* fd = getenv("PIRKEL_SWAP_PROBE_FD");
    if (!fd) return;
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    char line[32];
    const int n = snprintf(line, sizeof line, "%lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
    if (write(atoi(fd), line, (size_t)n) < 0) return;
}
