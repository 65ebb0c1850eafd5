/*
 * Decides by a plain scan of the text whether an address may be used, without a URL parser. The
 * checks narrow step by step: allowed characters, scheme, the authority up to the path, then port
 * and host. Path, query and fragment are tested for their characters alone.
 */
#include "report/ReportAddress.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace qc {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // std::tolower is undefined for negative values, which a signed char may hold,
               // hence the casts.
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// Printable ASCII that may stand in an address as it is.
bool isAddressCharacter(char c) {
    // Bytes from 0x80 up fail on either kind of char: as negative numbers at the first comparison,
    // as large ones at the second.
    if (c <= 0x20 || c >= 0x7F) return false;
    return std::string_view("\"<>\\^`{|}").find(c) == std::string_view::npos;
}

bool isHostCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("-._~%!$&'()*+,;=").find(c) != std::string_view::npos;
}

bool isValidPort(std::string_view port) {
    // The length cap and the digit test keep std::stoi from throwing. "65535" passes, "65536"
    // fails, and so does an empty port after a colon.
    if (port.empty() || port.size() > 5) return false;
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    return std::stoi(std::string(port)) <= 65535;
}

} // namespace

bool isUsableReportAddress(std::string_view url, bool allowLoopbackHttp) {
    if (!std::all_of(url.begin(), url.end(), isAddressCharacter)) return false;
    bool https = startsWithNoCase(url, "https://");
    bool http = !https && startsWithNoCase(url, "http://");
    if (!https && !(http && allowLoopbackHttp)) return false;

    std::string_view rest = url.substr(https ? 8 : 7);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // The user part goes first, since its colon would otherwise be taken for the start of the
    // port: "u:p@h:8443" becomes "h:8443".
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

    std::string_view host = authority;
    std::string_view port;
    // A bracketed IPv6 host has colons of its own, so the port is looked for after the ']'.
    // "[::1]:8443" splits into host "[::1]" and port "8443"; "[]" is refused.
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            port = after.substr(1);
            if (!isValidPort(port)) return false;
        }
        std::string_view inner = host.substr(1, host.size() - 2);
        if (!std::all_of(inner.begin(), inner.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
            }))
            return false;
    } else {
        if (auto colon = authority.find(':'); colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (!isValidPort(port)) return false;
        }
        if (host.empty() || !std::all_of(host.begin(), host.end(), isHostCharacter)) return false;
    }
    // Plain http gets this far only with allowLoopbackHttp set. The comparison is literal, so
    // "localhost" and "[::1]" are refused.
    if (http) return host == "127.0.0.1";
    return true;
}

} // namespace qc
