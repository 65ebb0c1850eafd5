#include "kit/Component.h"

#include <cctype>

namespace qc {

Component::Component() : self_(std::make_shared<Component*>(this)) {}

Component::~Component() {
    self_.reset();
    if (host_) host_->componentDestroyed(*this);
}

void Component::invalidate() {
    if (host_) host_->setNeedsEvaluation(*this);
}

Node EmbedSlot(std::shared_ptr<const ComponentSlot> slot) {
    Node node;
    node.kind = NodeKind::component;
    node.slot = std::move(slot);
    return node;
}

std::string readableTypeName(const std::type_index& type) {
    // The Itanium ABI spells a class as its length-prefixed name ("9IconChip"), or nested as
    // "N2qc9IconChipE"; the last component is the class. Anything else is returned as it is.
    const std::string mangled = type.name();
    std::size_t pos = mangled.starts_with('N') ? 1 : 0;
    std::string last;
    while (pos < mangled.size() && std::isdigit(static_cast<unsigned char>(mangled[pos]))) {
        std::size_t length = 0;
        while (pos < mangled.size() && std::isdigit(static_cast<unsigned char>(mangled[pos]))) {
            length = length * 10 + static_cast<std::size_t>(mangled[pos] - '0');
            ++pos;
        }
        if (length == 0 || pos + length > mangled.size()) return mangled;
        last = mangled.substr(pos, length);
        pos += length;
    }
    const bool complete =
        mangled.starts_with('N') ? pos + 1 == mangled.size() && mangled[pos] == 'E' : pos == mangled.size();
    return complete && !last.empty() ? last : mangled;
}

} // namespace qc
