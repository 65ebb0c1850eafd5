#pragma once

#include "kit/Color.h"
#include "kit/Node.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qc {

// What the panes that edit a list of applications share. The lists are keyed by bundle identifier:
// adding refuses an identifier already listed, removing takes out every entry with the identifier.

template <class Entry> bool listsBundle(const std::vector<Entry>& list, const std::string& bundleId) {
    return std::any_of(list.begin(), list.end(), [&](const Entry& e) { return e.bundleId == bundleId; });
}

// The list without any entry of bundleId, the others in their order.
template <class Entry>
std::vector<Entry> withoutBundle(std::vector<Entry> list, const std::string& bundleId) {
    std::erase_if(list, [&](const Entry& e) { return e.bundleId == bundleId; });
    return list;
}

// One row per entry, keyed by its bundle identifier, with a faint divider under every row but the last.
template <class Entry>
std::vector<Node> appListRows(const std::vector<Entry>& list, const std::function<Node(const Entry&)>& row);

// The row of an entry: its chip and names, a flexible space, then its controls.
Node AppListRow(Node chip, Node names, std::vector<Node> controls);
// The red trash button that removes an entry.
Node RemoveAppButton(std::string tooltip, std::string accessibilityLabel, std::function<void()> action);
// The plain blue or red button under a list's card that adds an application to it.
Node AddAppButton(std::string title, std::string symbol, Color tint, std::function<void()> action);
// What an empty list's card holds instead of rows.
Node EmptyListText(std::string text);
// The rows of a list under one identity each, with a divider under each row but the last.
std::vector<Node> dividedRows(std::vector<std::pair<std::string, Node>> rows);

template <class Entry>
std::vector<Node> appListRows(const std::vector<Entry>& list, const std::function<Node(const Entry&)>& row) {
    std::vector<std::pair<std::string, Node>> rows;
    for (const Entry& entry : list)
        rows.emplace_back(entry.bundleId, row(entry));
    return dividedRows(std::move(rows));
}

} // namespace qc
