// Strict JSON (no comments) into an ordered document, for text that comes from
// outside: the nesting is limited while parsing, so copying, saving and
// destroying the result can never run out of stack, and members are placed in
// time linear in their number (the ordered object's own member insertion looks
// every key up one by one).
#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

enum class BoundedJsonError {
    kNone,
    kSyntax,    // not strict JSON
    kTooDeep,   // arrays and objects nested deeper than allowed
};

struct BoundedJsonResult {
    std::optional<nlohmann::ordered_json> document;   // set only for kNone
    BoundedJsonError error = BoundedJsonError::kNone;
};

// maxDepth counts open arrays and objects: "{}" is 1 deep, "{\"a\":[1]}" 2.
// A key that occurs twice in one object keeps its first position and its last
// value, as the ordered document's own parser does.
BoundedJsonResult ParseBoundedJson(std::string_view text, size_t maxDepth);
