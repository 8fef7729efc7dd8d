#include "morvane/core/BoundedJsonParse.h"

#include <string>

#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;

namespace {

std::string Nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}   // namespace

// The document must be the one the library's own ordered parser builds: same
// values, same key order, and for a repeated key the first position with the
// last value.
TEST(BoundedJsonParse, BuildsWhatTheOrderedParserBuilds) {
    const char* texts[] = {
        R"({})",
        R"([])",
        R"(7)",
        R"("text")",
        R"(null)",
        R"({"b":1,"a":2,"c":{"z":[1,2,{"y":null}],"x":true}})",
        R"({"b":1,"a":2,"b":3})",
        R"({"k":{"inner":1},"k":[false]})",
        R"([[], {}, [[1.5, -2, 18446744073709551615]], "\u00e9\ud83d\ude00"])",
        R"( { "spaced" : [ 1 , 2 ] } )",
    };
    for (const char* text : texts) {
        const BoundedJsonResult result = ParseBoundedJson(text, 16);
        ASSERT_TRUE(result.document.has_value()) << text;
        EXPECT_EQ(result.error, BoundedJsonError::kNone);
        EXPECT_EQ(result.document->dump(), Json::parse(text).dump()) << text;
    }
}

TEST(BoundedJsonParse, RefusesWhatIsNotStrictJson) {
    const char* texts[] = {
        "",        "{",        "{\"a\":1", "{\"a\" 1}", "[1,]", "{} {}", "// c\n{}", "{\"a\":1 /* c */}",
        "{'a':1}", "\"\xFF\"", "[1] x",
    };
    for (const char* text : texts) {
        const BoundedJsonResult result = ParseBoundedJson(text, 16);
        EXPECT_FALSE(result.document.has_value()) << text;
        EXPECT_EQ(result.error, BoundedJsonError::kSyntax) << text;
    }
}

TEST(BoundedJsonParse, NestingIsLimitedWhileParsing) {
    struct Case {
        std::string text;
        size_t maxDepth;
        BoundedJsonError error;
    };
    const Case cases[] = {
        {Nested(16), 16, BoundedJsonError::kNone},
        {Nested(17), 16, BoundedJsonError::kTooDeep},
        {"{\"a\":{\"b\":" + Nested(14) + "}}", 16, BoundedJsonError::kNone},
        {"{\"a\":{\"b\":" + Nested(15) + "}}", 16, BoundedJsonError::kTooDeep},
        {"{}", 1, BoundedJsonError::kNone},
        {"[{}]", 1, BoundedJsonError::kTooDeep},
        {"1", 0, BoundedJsonError::kNone},
        {"[]", 0, BoundedJsonError::kTooDeep},
        // Far deeper than any stack would survive if it were built and then
        // copied or written out recursively; refused at the cap, unclosed or not.
        {Nested(1000000), 16, BoundedJsonError::kTooDeep},
        {std::string(1000000, '['), 16, BoundedJsonError::kTooDeep},
    };
    for (const Case& c : cases) {
        const BoundedJsonResult result = ParseBoundedJson(c.text, c.maxDepth);
        EXPECT_EQ(result.error, c.error) << c.text.substr(0, 40) << " cap " << c.maxDepth;
        EXPECT_EQ(result.document.has_value(), c.error == BoundedJsonError::kNone);
    }
}
