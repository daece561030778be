/*
 * Reports a broken fuzz property before aborting, and makes a per-process scratch folder on first
 * use that is removed at normal exit.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace svxfuzz {

void Fail(const char* property, const std::string& detail) {
    std::fprintf(stderr, "pendravisor fuzz: property broken: %s\n%s\n", property, detail.c_str());
    // Flushed so the report is out before abort stops the process.
    std::fflush(stderr);
    std::abort();
}

namespace {

std::string g_strScratch;

void RemoveScratch() {
    std::error_code ec;
    std::filesystem::remove_all(g_strScratch, ec);
}

} // namespace

const std::string& ScratchFolder() {
    // Chosen once: later calls return the same path, and the exit handler is registered only once.
    if (g_strScratch.empty()) {
        std::error_code ec;
        const bool shm =
            std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0;
        // The process id keeps the folders of parallel fuzz processes apart; errors are ignored
        // through ec.
        g_strScratch =
            (shm ? std::string("/dev/shm") : std::filesystem::current_path(ec).string()) +
            "/pendravisor-fuzz-" + std::to_string(::getpid());
        std::filesystem::create_directories(g_strScratch, ec);
        std::atexit(RemoveScratch);
    }
    return g_strScratch;
}

} // namespace svxfuzz
