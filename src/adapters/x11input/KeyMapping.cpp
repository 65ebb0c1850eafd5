/*
 * Translates stored key codes and modifier masks into X keysyms and modifier bits, keeping no
 * state of its own. A key code is tried first as a symbol in its own right and then looked up in a
 * table. A modifier mask is built bit by bit, with the Alt and Super bits supplied by the caller.
 * Both functions return nothing when a part cannot be translated, never a partial result.
 */
#include "adapters/x11input/KeyMapping.h"

#include "platform/HotKeys.h"

namespace qc {

namespace {

struct KeyEntry {
    std::uint32_t code;   // virtual key code
    std::uint32_t keysym; // X keysym of the key typed without modifiers
};

// Letters, digits and the ASCII punctuation have keysyms equal to their character. The last row is F13
// to F19.
constexpr KeyEntry kKeys[] = {
    {0, 'a'},      {1, 's'},      {2, 'd'},      {3, 'f'},      {4, 'h'},      {5, 'g'},      {6, 'z'},
    {7, 'x'},      {8, 'c'},      {9, 'v'},      {11, 'b'},     {12, 'q'},     {13, 'w'},     {14, 'e'},
    {15, 'r'},     {16, 'y'},     {17, 't'},     {18, '1'},     {19, '2'},     {20, '3'},     {21, '4'},
    {22, '6'},     {23, '5'},     {24, '='},     {25, '9'},     {26, '7'},     {27, '-'},     {28, '8'},
    {29, '0'},     {30, ']'},     {31, 'o'},     {32, 'u'},     {33, '['},     {34, 'i'},     {35, 'p'},
    {36, 0xff0d},  {37, 'l'},     {38, 'j'},     {39, '\''},    {40, 'k'},     {41, ';'},     {42, '\\'},
    {43, ','},     {44, '/'},     {45, 'n'},     {46, 'm'},     {47, '.'},     {48, 0xff09},  {49, ' '},
    {50, '`'},     {51, 0xff08},  {53, 0xff1b},  {65, 0xffae},  {67, 0xffaa},  {69, 0xffab},  {75, 0xffaf},
    {76, 0xff8d},  {78, 0xffad},  {81, 0xffbd},  {82, 0xffb0},  {83, 0xffb1},  {84, 0xffb2},  {85, 0xffb3},
    {86, 0xffb4},  {87, 0xffb5},  {88, 0xffb6},  {89, 0xffb7},  {91, 0xffb8},  {92, 0xffb9},  {96, 0xffc2},
    {97, 0xffc3},  {98, 0xffc4},  {99, 0xffc0},  {100, 0xffc5}, {101, 0xffc6}, {103, 0xffc8}, {109, 0xffc7},
    {111, 0xffc9}, {114, 0xff63}, {115, 0xff50}, {116, 0xff55}, {117, 0xffff}, {118, 0xffc1}, {119, 0xff57},
    {120, 0xffbf}, {121, 0xff56}, {122, 0xffbe}, {123, 0xff51}, {124, 0xff53}, {125, 0xff54}, {126, 0xff52},
    {105, 0xffca}, {107, 0xffcb}, {113, 0xffcc}, {106, 0xffcd}, {64, 0xffce},  {79, 0xffcf},  {80, 0xffd0},
};

// Shift and Control have fixed bits in the X protocol, so unlike Alt and Super they need no
// look-up.
constexpr std::uint16_t kShiftMask = 1;
constexpr std::uint16_t kControlMask = 4;

} // namespace

std::optional<std::uint32_t> keysymOfKeyCode(std::uint32_t keyCode) {
    // A key named by its symbol: NoSymbol (0) names no key.
    if (auto symbol = KeyCodes::symbolOf(keyCode)) return *symbol != 0 ? symbol : std::nullopt;
    // The table is not sorted by code (105 follows 126), so it is scanned from the start. Code 35
    // gives 'p'; code 10 has no entry and gives nothing.
    for (const KeyEntry& entry : kKeys) {
        if (entry.code == keyCode) return entry.keysym;
    }
    return std::nullopt;
}

std::optional<std::uint16_t> xModifiersOf(std::uint32_t modifiers, const XModifierBits& bits) {
    using namespace KeyModifiers;
    // Refused before anything is mapped: dropping an unknown bit would produce a shortcut with
    // fewer modifiers than were stored.
    if ((modifiers & ~(command | shift | option | control)) != 0) return std::nullopt;
    std::uint16_t mask = 0;
    if (modifiers & command) mask |= kControlMask;
    if (modifiers & shift) mask |= kShiftMask;
    // With bits.alt at 8, command and option together give 4 | 8 = 12. With bits.alt at 0 the
    // whole mask is refused, since command alone would be a different shortcut.
    if (modifiers & option) {
        if (bits.alt == 0) return std::nullopt;
        mask |= bits.alt;
    }
    if (modifiers & control) {
        if (bits.super == 0) return std::nullopt;
        mask |= bits.super;
    }
    return mask;
}

} // namespace qc
