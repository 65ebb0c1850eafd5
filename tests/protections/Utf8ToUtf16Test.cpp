#include "protections/Utf8ToUtf16.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <random>

namespace qc {
namespace {

std::u16string icuUtf16(std::string_view utf8) {
    std::u16string result(utf8.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(result.data(), static_cast<int32_t>(result.size()), &length, utf8.data(),
                         static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    result.resize(static_cast<std::size_t>(length));
    return result;
}

// Bytes of every class (ASCII, continuations at the edges of the narrowed ranges, every kind of lead,
// bytes that never occur) and whole characters of each length, put together at random.
class RandomBytes {
public:
    std::string next() {
        std::string text;
        for (int k = length_(random_); k > 0; --k)
            text += pieces_[pick_(random_)];
        return text;
    }

private:
    const std::vector<std::string> pieces_ = {"a",
                                              "\x7F",
                                              "\x80",
                                              "\x8F",
                                              "\x90",
                                              "\x9F",
                                              "\xA0",
                                              "\xBF",
                                              "\xC0",
                                              "\xC1",
                                              "\xC2",
                                              "\xDF",
                                              "\xE0",
                                              "\xE1",
                                              "\xEC",
                                              "\xED",
                                              "\xEE",
                                              "\xEF",
                                              "\xF0",
                                              "\xF1",
                                              "\xF3",
                                              "\xF4",
                                              "\xF5",
                                              "\xFF",
                                              "\xC3\xA9",
                                              "\xE2\x82\xAC",
                                              "\xED\x9F\xBF",
                                              "\xF0\x9F\x98\x80",
                                              "\xF4\x8F\xBF\xBF",
                                              "abcdefgh"};
    std::mt19937 random_{12};
    std::uniform_int_distribution<std::size_t> pick_{0, pieces_.size() - 1};
    std::uniform_int_distribution<int> length_{0, 12};
};

TEST(Utf8ToUtf16, ReadsEveryByteSequenceAsIcuDoes) {
    RandomBytes texts;
    for (int n = 0; n < 50000; ++n) {
        const std::string text = texts.next();
        ASSERT_EQ(utf16FromUtf8(text).view(), icuUtf16(text)) << testing::PrintToString(text);
    }
}

// Long texts are converted in parts: a start of a given length, and an end from a point found near a
// position without reading what comes before. Each part must be exactly that part of the whole.
TEST(Utf8ToUtf16, PartsOfATextAreThePartsOfItsConversion) {
    RandomBytes texts;
    for (int n = 0; n < 5000; ++n) {
        const std::string text = texts.next();
        const std::u16string whole = icuUtf16(text);
        for (std::size_t units = 0; units <= whole.size() + 1; ++units) {
            std::size_t bytesRead = 0;
            const Utf16Text start = utf16FromUtf8(text, units, bytesRead);
            ASSERT_GE(start.size(), std::min(units, whole.size())) << testing::PrintToString(text);
            ASSERT_LE(start.size(), units + 1);
            ASSERT_EQ(start.view(), std::u16string_view(whole).substr(0, start.size()));
            ASSERT_EQ(start.view(), icuUtf16(std::string_view(text).substr(0, bytesRead)));
        }
        for (std::size_t position = 0; position <= text.size(); ++position) {
            const std::size_t from = utf8SequenceStartAtOrBefore(text, position);
            ASSERT_LE(from, position);
            ASSERT_LE(position - from, 3u);
            const std::u16string head = icuUtf16(std::string_view(text).substr(0, from));
            ASSERT_EQ(head + icuUtf16(std::string_view(text).substr(from)), whole)
                << testing::PrintToString(text) << " cut at " << from;
        }
    }
}

} // namespace
} // namespace qc
