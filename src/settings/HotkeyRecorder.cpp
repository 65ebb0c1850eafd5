/*
 * Turns a key press into a global shortcut and draws the row that shows it. A click on the key cap
 * runs start, which claims the group's turn and installs a key monitor; the monitor feeds presses
 * to capture. Capture cancels on Escape, shows a message and keeps listening when no suitable
 * modifier is held, or else stops and hands key code, mask and text to the owner's callback.
 * recording_, token_ and the group's pointer describe one recording between them, so start and
 * stop change them together. The naming functions are static and work from their arguments alone.
 */
#include "settings/HotkeyRecorder.h"

#include "core/Services.h"
#include "kit/Builders.h"
#include "platform/Environment.h"
#include "platform/HotKeys.h"
#include "popover/IconChip.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace qc {

namespace {

// Looked up in both naming styles and ahead of the typed characters, since Space types a blank
// that could not name it. The size in the type must match the entries: a spare slot would be
// filled with code 0 and a null name.
constexpr std::array<std::pair<std::uint16_t, const char*>, 21> kKeyNames{{
    {36, "\u21A9"},  {48, "\u21E5"},  {49, "Space"},   {51, "\u232B"}, {53, "esc"}, {123, "\u2190"},
    {124, "\u2192"}, {125, "\u2193"}, {126, "\u2191"}, {122, "F1"},    {120, "F2"}, {99, "F3"},
    {118, "F4"},     {96, "F5"},      {97, "F6"},      {98, "F7"},     {100, "F8"}, {101, "F9"},
    {109, "F10"},    {103, "F11"},    {111, "F12"},
}};

// Where the desktop names keys in words, the other keys of the US layout's places that type nothing, or
// what another key types: the keypad, the keys above the arrows, and the function keys beyond F12.
constexpr std::array<std::pair<std::uint16_t, const char*>, 30> kMoreKeyNames{{
    {82, "Num 0"},   {83, "Num 1"},   {84, "Num 2"},     {85, "Num 3"},   {86, "Num 4"},   {87, "Num 5"},
    {88, "Num 6"},   {89, "Num 7"},   {91, "Num 8"},     {92, "Num 9"},   {65, "Num ."},   {67, "Num *"},
    {69, "Num +"},   {75, "Num /"},   {76, "Num Enter"}, {78, "Num -"},   {81, "Num ="},   {114, "Insert"},
    {115, "\u2196"}, {119, "\u2198"}, {116, "\u21DE"},   {121, "\u21DF"}, {117, "\u2326"}, {105, "F13"},
    {107, "F14"},    {113, "F15"},    {106, "F16"},      {64, "F17"},     {79, "F18"},     {80, "F19"},
}};

// Null means that no table names the key, and keyName then goes on to the typed characters. Code
// 82 gives "Num 0" for words but null for symbols, where the digit it types is used instead.
const char* tableName(std::uint32_t keyCode, KeyNames names) {
    for (const auto& [code, name] : kKeyNames) {
        if (code == keyCode) return name;
    }
    if (names != KeyNames::words) return nullptr;
    for (const auto& [code, name] : kMoreKeyNames) {
        if (code == keyCode) return name;
    }
    return nullptr;
}

// "F1" to "F35": keys that type nothing, which a person presses on purpose.
bool isFunctionKeyName(std::string_view name) {
    // The lower bound keeps the letter key, whose name is just "F", from counting as a function
    // key, and it keeps front() off an empty string. "F12" passes with its 1 and 2 checked as
    // digits.
    if (name.size() < 2 || name.size() > 3 || name.front() != 'F') return false;
    return std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Characters that show something: valid text, with no control or format character and not only blanks.
// A key pressed with Control can report a control character as what it types; that names nothing.
bool printable(const icu::UnicodeString& text) {
    bool visible = false;
    for (int32_t i = 0; i < text.length();) {
        // Reads a whole code point, so a character stored as two UTF-16 units is judged once and
        // not as two halves; moveIndex32 below steps over both units in the same way.
        const UChar32 c = text.char32At(i);
        // ICU's fromUTF8 puts U+FFFD where bytes are malformed, so finding it means that the text
        // was not valid UTF-8.
        if (c == 0xFFFD || !u_isprint(c) || u_charType(c) == U_FORMAT_CHAR) return false;
        // A blank is printable but not graphic: " " gets through the loop with visible still
        // false, and so does empty text, which never enters it.
        visible = visible || u_isgraph(c);
        i = text.moveIndex32(i, 1);
    }
    return visible;
}

} // namespace

// --- RecorderGroup ---

void RecorderGroup::begin(HotkeyRecorder& recorder) {
    // The other recorder's stop calls back into end, which clears recording_. The new pointer is
    // therefore set afterwards; the other way round, end would no longer find the old recorder
    // here.
    if (recording_ && recording_ != &recorder) recording_->stop();
    recording_ = &recorder;
}

void RecorderGroup::end(HotkeyRecorder& recorder) {
    // A recorder that does not hold the turn changes nothing, so stopping one cannot end the turn
    // of another.
    if (recording_ == &recorder) recording_ = nullptr;
}

// --- HotkeyRecorder ---

HotkeyRecorder::HotkeyRecorder(std::string label, std::string display, Apply apply,
                               std::optional<std::string> registrationProblem,
                               std::reference_wrapper<RecorderGroup> group)
    : HotkeyRecorder(std::move(label), std::move(display), std::move(apply), std::move(registrationProblem),
                     group, Services::current().platform().localKeyMonitor) {
    // The constructor delegated to ran with its default, symbols; the desktop's own style replaces
    // it here.
    keyNames_ = Services::current().platform().environment.keyNames();
}

HotkeyRecorder::HotkeyRecorder(std::string label, std::string display, Apply apply,
                               std::optional<std::string> registrationProblem, RecorderGroup& group,
                               LocalKeyMonitor& monitor, KeyNames keyNames)
    : label_(std::move(label)), display_(std::move(display)), apply_(std::move(apply)),
      registrationProblem_(std::move(registrationProblem)), group_(group), monitor_(monitor),
      keyNames_(keyNames) {}

HotkeyRecorder::~HotkeyRecorder() {
    // No monitor outlives its recorder.
    if (token_) monitor_.removeMonitor(*token_);
}

// Takes new values from the owner without touching recording_, token_ or error_, so a recording in
// progress and the last message survive. The group argument is ignored: group_ is a reference and
// stays bound to the one given at construction.
void HotkeyRecorder::update(std::string label, std::string display, Apply apply,
                            std::optional<std::string> registrationProblem,
                            std::reference_wrapper<RecorderGroup>) {
    label_ = std::move(label);
    display_ = std::move(display);
    apply_ = std::move(apply);
    registrationProblem_ = std::move(registrationProblem);
}

std::string HotkeyRecorder::keyName(std::uint32_t keyCode, const std::optional<std::string>& characters,
                                    const std::optional<std::string>& desktopName, KeyNames names) {
    if (const char* name = tableName(keyCode, names)) return name;
    if (characters && !characters->empty()) {
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(*characters);
        if (printable(text)) {
            std::string upper;
            // The root locale keeps names the same under any user language: with Turkish rules "i"
            // would become a dotted capital instead of "I".
            text.toUpper(icu::Locale::getRoot()).toUTF8String(upper);
            return upper;
        }
    }
    // Reached when the characters are absent, empty or not printable, such as a control character
    // reported while Control is held.
    if (desktopName && !desktopName->empty()) return *desktopName;
    return "Key " + std::to_string(keyCode);
}

// Modifiers are written as symbols even when names asks for words; that choice affects the key's
// name alone. Control and Command with code 49 give "⌃⌘Space".
std::string HotkeyRecorder::describe(std::uint32_t flags, std::uint32_t keyCode,
                                     const std::optional<std::string>& characters,
                                     const std::optional<std::string>& desktopName, KeyNames names) {
    std::string text;
    if (flags & EventFlags::control) text += "\u2303";
    if (flags & EventFlags::option) text += "\u2325";
    if (flags & EventFlags::shift) text += "\u21E7";
    if (flags & EventFlags::command) text += "\u2318";
    return text + keyName(keyCode, characters, desktopName, names);
}

// Events and hot keys use different bits for the same modifiers, so each is translated on its own.
// Command with Shift gives 256 + 512 = 768, and flag bits outside these four are dropped.
std::uint32_t HotkeyRecorder::modifierMask(std::uint32_t flags) {
    std::uint32_t mask = 0;
    if (flags & EventFlags::command) mask |= KeyModifiers::command;
    if (flags & EventFlags::shift) mask |= KeyModifiers::shift;
    if (flags & EventFlags::option) mask |= KeyModifiers::option;
    if (flags & EventFlags::control) mask |= KeyModifiers::control;
    return mask;
}

void HotkeyRecorder::start() {
    // Comes before the monitor is added, so another recorder's monitor is already gone when this
    // one starts listening.
    group_.begin(*this);
    error_ = std::nullopt;
    recording_ = true;
    token_ = monitor_.addMonitor(KeyEventMask::keyDown | KeyEventMask::flagsChanged,
                                 [weak = std::weak_ptr(self_)](const LocalKeyEvent& event) {
                                     // A modifier going down or up is passed on and changes
                                     // nothing here; the flags are read from the key press itself.
                                     if (event.type != LocalKeyEvent::Type::keyDown) return false;
                                     // The weak pointer leads to a small holder of this recorder's
                                     // address, which goes away with the recorder. A late event
                                     // then finds nothing to lock and captures nothing.
                                     if (auto self = weak.lock()) (**self).capture(event);
                                     // Swallowed: it reaches no other control.
                                     return true;
                                 });
    invalidate();
}

// Can be called when nothing is being recorded: the removal is guarded and end ignores a recorder
// without the turn. When capture calls it, the monitor is removed from inside its own handler, so
// removeMonitor has to cope with that.
void HotkeyRecorder::stop() {
    recording_ = false;
    if (token_) monitor_.removeMonitor(*token_);
    token_ = std::nullopt;
    group_.end(*this);
    invalidate();
}

void HotkeyRecorder::onDisappear() {
    if (recording_ || token_) stop();
}

void HotkeyRecorder::capture(const LocalKeyEvent& event) {
    // Tested before the modifiers, so Escape cancels even with Command held and can never become
    // part of a shortcut.
    if (event.keyCode == kEscapeKeyCode) {
        stop();
        return;
    }
    const std::uint32_t flags = event.modifierFlags;
    // Shift is not enough: Shift with A is still ordinary typing. Recording goes on after the
    // refusal, so the next press gets another try.
    if (!(flags & (EventFlags::command | EventFlags::option | EventFlags::control))) {
        // Where keys are named in words, a function key alone is refused as one.
        const bool functionKey = keyNames_ == KeyNames::words &&
                                 isFunctionKeyName(keyName(event.keyCode, event.charactersIgnoringModifiers,
                                                           event.keyName, keyNames_));
        setState(error_, std::optional<std::string>(functionKey ? kFunctionKeyMessage : kModifierMessage));
        return;
    }
    const std::uint32_t mask = modifierMask(flags);
    std::string display = describe(flags & EventFlags::deviceIndependentMask, event.keyCode,
                                   event.charactersIgnoringModifiers, event.keyName, keyNames_);
    // The mask and text are ready by now, and the monitor is removed before the owner is asked, so
    // a key pressed while it registers the shortcut is not captured.
    stop();
    Apply apply = apply_; // the owner's answer may re-evaluate this recorder
    std::optional<std::string> answer =
        apply ? apply(static_cast<int>(event.keyCode), static_cast<int>(mask), std::move(display))
              : std::nullopt;
    // No answer clears a message left by an earlier refused press of the same recording. display_
    // is not set here: the key cap shows the new shortcut once the owner passes it to update.
    setState(error_, std::move(answer));
}

Node HotkeyRecorder::body() {
    Node face = Text(recording_ ? "Press keys\u2026" : display_)
                    .font(13, Weight::semibold, Design::rounded)
                    .foreground(recording_ ? Color::orange : Color::primary);
    face.frame(Frame{.minWidth = 74})
        .padding(EdgeInsets{6, 12, 6, 12})
        .background(RoundedRectangle(7, CornerStyle::continuous)
                        .fill(recording_ ? Color::orange.opacity(0.16) : Color::primary.opacity(0.08)))
        .overlay(RoundedRectangle(7, CornerStyle::continuous)
                     .stroke(recording_ ? Color::orange.opacity(0.75) : Color::clear, 1));
    Node keyCap = Button(std::move(face),
                         [this] {
                             if (recording_) {
                                 stop();
                             } else {
                                 start();
                             }
                         })
                      .buttonStyle(ButtonStyle::plain)
                      .help("Click, then press the key combination you want")
                      .accessibilityLabel(label_ + ": " + display_ + ". Click to record a new shortcut.");
    Node row = HStack(11,
                      {IconChip("command", Color::orange), Text(label_).font(13, Weight::medium), Spacer(),
                       std::move(keyCap)},
                      VAlign::center);
    row.padding(EdgeInsets{9, 0, 9, 0});
    // The outcome of the latest recording goes before the standing registration problem, which
    // shows again once start has cleared error_.
    const std::optional<std::string>& message = error_ ? error_ : registrationProblem_;
    // The builder dereferences message, so it may run only when the condition holds.
    Node note = When(message.has_value(), [&] {
        return Text(KeyText::inText(*message, keyNames_))
            .font(11)
            .foreground(Color::orange)
            .fixedSize(false, true);
    });
    return VStack(4, {std::move(row), std::move(note)}, HAlign::trailing);
}

} // namespace qc
