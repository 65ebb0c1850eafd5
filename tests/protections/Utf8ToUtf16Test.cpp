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

TEST(Utf8ToUtf16, ReadsEveryByteSequenceAsIcuDoes) {
    // Bytes of every class (ASCII, continuations at the edges of the narrowed ranges, every kind of lead,
    // bytes that never occur) and whole characters of each length.
    const std::vector<std::string> pieces = {"a",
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
    std::mt19937 random(12);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int n = 0; n < 50000; ++n) {
        std::string text;
        for (int k = length(random); k > 0; --k)
            text += pieces[pick(random)];
        ASSERT_EQ(utf16FromUtf8(text).view(), icuUtf16(text)) << testing::PrintToString(text);
    }
}

} // namespace
} // namespace qc
