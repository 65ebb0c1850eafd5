/*
 * Finds an absolute home path and puts it in the environment, turning to the password database
 * only when HOME is unset, empty or relative.
 */
#include "adapters/posix/UserHome.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qc {

std::optional<std::string> userHomeFolder(const char* home, const std::optional<std::string>& passwordHome) {
    if (home && home[0] == '/') return std::string(home);
    if (passwordHome && !passwordHome->empty() && passwordHome->front() == '/') return passwordHome;
    return std::nullopt;
}

std::optional<std::string> passwordDatabaseHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may give -1 for no fixed limit, so 16384 bytes stand in then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A missing entry is no error: the call returns 0 and leaves found null, so both are tested.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return std::nullopt;
    return std::string(found->pw_dir);
}

bool settleHomeVariable() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return true;
    const auto settled = userHomeFolder(home, passwordDatabaseHome());
    return settled && ::setenv("HOME", settled->c_str(), 1) == 0;
}

} // namespace qc
