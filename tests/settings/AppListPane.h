#pragma once

#include "SettingsFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qc::test {

// What the panes that edit a list of applications show of one entry: found by the row's identity (the
// entry's bundle identifier).
struct ListedRow {
    const Node* node = nullptr;
    bool divider = false;
};

inline ListedRow listedRow(const Inspector& in, const std::string& bundleId) {
    const Node* node = in.find(Query::id(bundleId));
    if (!node) return {};
    return {node, node->children.size() > 1 && node->children[1].kind == NodeKind::divider};
}

// The bundle identifiers of the rows shown, in order, among those given.
inline std::vector<std::string> shownRows(const Inspector& in, const std::vector<std::string>& candidates) {
    std::vector<std::pair<std::size_t, std::string>> found;
    const auto all = in.findAll(Query::where([](const Node& n) { return n.props.id.has_value(); }));
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (std::find(candidates.begin(), candidates.end(), *all[i]->props.id) != candidates.end())
            found.emplace_back(i, *all[i]->props.id);
    }
    std::vector<std::string> ids;
    for (auto& [index, id] : found)
        ids.push_back(id);
    return ids;
}

} // namespace qc::test
