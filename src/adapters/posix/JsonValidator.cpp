#include "adapters/posix/JsonValidator.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <vector>

namespace qc {

namespace {

class Validator {
public:
    explicit Validator(std::string_view text) : s_(text), n_(text.size()) {}

    bool run() {
        skipSpace();
        if (!value()) return false;
        // Open containers are kept on an explicit stack, never by recursion: after each element,
        // close the innermost one or go on to its next element.
        while (!stack_.empty()) {
            skipSpace();
            if (i_ >= n_) return false;
            char c = s_[i_];
            char open = stack_.back();
            if ((open == '[' && c == ']') || (open == '{' && c == '}')) {
                ++i_;
                stack_.pop_back();
                continue;
            }
            if (c != ',') return false;
            ++i_;
            skipSpace();
            if (!element(open)) return false;
        }
        skipSpace();
        return i_ == n_;
    }

private:
    void skipSpace() {
        while (i_ < n_ && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }

    // One element of an open container: a value, after its key and colon in an object.
    bool element(char open) {
        if (open == '{') {
            if (i_ >= n_ || s_[i_] != '"' || !string()) return false;
            skipSpace();
            if (i_ >= n_ || s_[i_] != ':') return false;
            ++i_;
            skipSpace();
        }
        return value();
    }

    // One value. A container that is not empty is opened and left on the stack with its first element
    // begun; nested first elements open in a loop here, not by recursion.
    bool value() {
        for (;;) {
            if (i_ >= n_) return false;
            char c = s_[i_];
            switch (c) {
            case '"':
                return string();
            case '{':
            case '[': {
                ++i_;
                skipSpace();
                char close = c == '{' ? '}' : ']';
                if (i_ < n_ && s_[i_] == close) {
                    ++i_;
                    return true;
                }
                stack_.push_back(c);
                if (c == '{') {
                    if (i_ >= n_ || s_[i_] != '"' || !string()) return false;
                    skipSpace();
                    if (i_ >= n_ || s_[i_] != ':') return false;
                    ++i_;
                    skipSpace();
                }
                continue; // the first element
            }
            case 't':
                return word("true");
            case 'f':
                return word("false");
            case 'n':
                return word("null");
            default:
                return number();
            }
        }
    }

    bool word(std::string_view w) {
        if (s_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }

    bool digits() {
        std::size_t start = i_;
        while (i_ < n_ && s_[i_] >= '0' && s_[i_] <= '9')
            ++i_;
        return i_ > start;
    }

    bool number() {
        const std::size_t start = i_;
        bool exponent = false;
        if (!numberShape(exponent)) return false;
        // The library reads numbers as doubles and refuses one that overflows; only an exponent or a very
        // long run of digits can, so only those are read to see.
        std::string_view token = s_.substr(start, i_ - start);
        if (!exponent && token.size() < 300) return true;
        // from_chars, not strtod: the program runs in the user's locale, whose decimal point may not be '.'.
        double parsed = 0;
        auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), parsed);
        if (error == std::errc::result_out_of_range) {
            // Too small reads as zero (fine); too large overflows (refused).
            auto e = token.find_first_of("eE");
            return e != std::string_view::npos && e + 1 < token.size() && token[e + 1] == '-';
        }
        return error == std::errc() && end == token.data() + token.size() && std::isfinite(parsed);
    }

    bool numberShape(bool& exponent) {
        if (i_ < n_ && s_[i_] == '-') ++i_;
        if (i_ >= n_) return false;
        if (s_[i_] == '0') {
            ++i_;
        } else if (s_[i_] >= '1' && s_[i_] <= '9') {
            digits();
        } else {
            return false;
        }
        if (i_ < n_ && s_[i_] == '.') {
            ++i_;
            if (!digits()) return false;
        }
        if (i_ < n_ && (s_[i_] == 'e' || s_[i_] == 'E')) {
            exponent = true;
            ++i_;
            if (i_ < n_ && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (!digits()) return false;
        }
        return true;
    }

    int hex4() {
        if (n_ - i_ < 4) return -1;
        int v = 0;
        for (int k = 0; k < 4; ++k) {
            char h = s_[i_++];
            int d = (h >= '0' && h <= '9')   ? h - '0'
                    : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                    : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                             : -1;
            if (d < 0) return -1;
            v = v * 16 + d;
        }
        return v;
    }

    bool string() {
        ++i_; // the opening quote
        while (i_ < n_) {
            auto c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                if (++i_ >= n_) return false;
                char e = s_[i_++];
                if (e == 'u') {
                    int cp = hex4();
                    if (cp < 0) return false;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return false; // a low surrogate alone
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (n_ - i_ < 2 || s_[i_] != '\\' || s_[i_ + 1] != 'u') return false;
                        i_ += 2;
                        int low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF) return false;
                    }
                } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' &&
                           e != 'r' && e != 't') {
                    return false;
                }
                continue;
            }
            if (c < 0x80) {
                ++i_;
                continue;
            }
            if (!utf8()) return false;
        }
        return false;
    }

    // One multi-byte UTF-8 sequence, as the Unicode standard's table of well-formed sequences has it.
    bool utf8() {
        auto at = [&](std::size_t k) { return static_cast<unsigned char>(s_[i_ + k]); };
        auto in = [](unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; };
        unsigned char c = at(0);
        std::size_t len = 0;
        bool ok = false;
        if (in(c, 0xC2, 0xDF)) {
            len = 2;
            ok = n_ - i_ >= 2 && in(at(1), 0x80, 0xBF);
        } else if (c == 0xE0) {
            len = 3;
            ok = n_ - i_ >= 3 && in(at(1), 0xA0, 0xBF) && in(at(2), 0x80, 0xBF);
        } else if (in(c, 0xE1, 0xEC) || in(c, 0xEE, 0xEF)) {
            len = 3;
            ok = n_ - i_ >= 3 && in(at(1), 0x80, 0xBF) && in(at(2), 0x80, 0xBF);
        } else if (c == 0xED) {
            len = 3;
            ok = n_ - i_ >= 3 && in(at(1), 0x80, 0x9F) && in(at(2), 0x80, 0xBF);
        } else if (c == 0xF0) {
            len = 4;
            ok = n_ - i_ >= 4 && in(at(1), 0x90, 0xBF) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF);
        } else if (in(c, 0xF1, 0xF3)) {
            len = 4;
            ok = n_ - i_ >= 4 && in(at(1), 0x80, 0xBF) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF);
        } else if (c == 0xF4) {
            len = 4;
            ok = n_ - i_ >= 4 && in(at(1), 0x80, 0x8F) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF);
        }
        if (ok) i_ += len;
        return ok;
    }

    std::string_view s_;
    std::size_t n_;
    std::size_t i_ = 0;
    std::vector<char> stack_;
};

} // namespace

bool isValidJson(std::string_view text) {
    return Validator(text).run();
}

} // namespace qc
