#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace qc {

// The other names the built-in applications go by on a Linux desktop. The built-in tables (the default
// blur rules, the messaging applications, the meeting applications) name each application by its bundle
// identifier; here an application is known by its desktop entry id, its window class, or its program as
// the sound server reports it (a browser also by the name it gives its audio). Wherever a name seen on
// the desktop is compared with a built-in table, these count as the built-in identifier; stored
// identifiers and the built-in tables themselves stay as they are. Names compare exactly, as
// identifiers do.
namespace AppAliases {

struct Alias {
    std::string_view name;    // as seen on this desktop
    std::string_view builtIn; // the built-in identifier it stands for
};

// Every alias, in table order.
const std::vector<Alias>& all();
// The names that stand for this built-in identifier; none for one without a counterpart here.
std::vector<std::string_view> namesOf(std::string_view builtIn);
// The built-in identifier a name stands for; none when it is no alias.
std::optional<std::string_view> builtInFor(std::string_view name);

} // namespace AppAliases

} // namespace qc
