/*
 * Stacks a small heading over the given content and wraps that content in a padded, faintly filled
 * and outlined rounded rectangle.
 */
#include "popover/SectionCard.h"

#include "kit/Builders.h"

namespace qc {

std::string uppercased(std::string text) {
    for (char& c : text) {
        // Digits, spaces and the bytes of non-ASCII UTF-8 characters fall outside the range and
        // stay as they are, whatever the locale.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

Node SectionCard(const std::string& title, Node content) {
    return VStack(
        8,
        {Text(uppercased(title))
             .font(10, Weight::semibold)
             .tracking(0.6)
             .foreground(Color::secondary)
             .padding(Edges::leading, 4),
         std::move(content)
             .padding(EdgeInsets{6, 10, 6, 10})
             .background(RoundedRectangle(12, CornerStyle::continuous).fill(Color::primary.opacity(0.04)))
             .overlay(RoundedRectangle(12, CornerStyle::continuous).stroke(Color::primary.opacity(0.06), 1))},
        HAlign::leading);
}

} // namespace qc
