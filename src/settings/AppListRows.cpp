/*
 * Assembles the rows, buttons and placeholder text that the application list panes share. The
 * functions hold no state: they take over the nodes and actions passed in and return a finished
 * node, and dividedRows turns keyed rows into the final list.
 */
#include "settings/AppListRows.h"

#include "kit/Builders.h"

#include <utility>

namespace qc {

Node AppListRow(Node chip, Node names, std::vector<Node> controls) {
    std::vector<Node> items{std::move(chip), std::move(names), Spacer()};
    for (Node& control : controls)
        items.push_back(std::move(control));
    Node row = HStack(11, std::move(items), VAlign::center);
    row.padding(EdgeInsets{9, 0, 9, 0});
    return row;
}

Node RemoveAppButton(std::string tooltip, std::string accessibilityLabel, std::function<void()> action) {
    Node button = Button(Image("trash").font(12).foreground(Color::red), std::move(action));
    button.buttonStyle(ButtonStyle::plain)
        .help(std::move(tooltip))
        .accessibilityLabel(std::move(accessibilityLabel));
    return button;
}

Node AddAppButton(std::string title, std::string symbol, Color tint, std::function<void()> action) {
    // Text gets a copy of the title because the same string is moved into the accessibility label
    // below.
    Node label = HStack({Image(std::move(symbol)), Text(title)}, VAlign::center);
    Node button = Button(std::move(label), std::move(action));
    button.buttonStyle(ButtonStyle::plain)
        .font(12.5, Weight::medium)
        .foreground(tint)
        .accessibilityLabel(std::move(title))
        .padding(Edges::leading, 4);
    return button;
}

Node EmptyListText(std::string text) {
    return Text(std::move(text))
        .font(12)
        .foreground(Color::secondary)
        .padding(EdgeInsets{10, 0, 10, 0})
        .frame(Frame{.maxWidth = kInfinity, .alignment = Alignment::leading});
}

std::vector<Node> dividedRows(std::vector<std::pair<std::string, Node>> rows) {
    std::vector<Node> out;
    const std::size_t count = rows.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Of three rows, 0 and 1 get a divider and 2 does not; a single row gets none.
        const bool divider = i + 1 < count;
        Node item =
            VStack(0, {std::move(rows[i].second), When(divider, [] { return Divider().opacity(0.4); })},
                   HAlign::center);
        // The identity goes on the stack around row and divider, so the two stay together as one
        // list item.
        item.id(std::move(rows[i].first));
        out.push_back(std::move(item));
    }
    return out;
}

} // namespace qc
