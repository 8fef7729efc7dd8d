#include "morvane/core/BoundedJsonParse.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Builds the document from the parser's events. Each open object keeps a hash
// of its keys to their positions, so a member is found or appended at once.
class BoundedBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit BoundedBuilder(size_t maxDepth) : maxDepth_(maxDepth) {}

    bool null() { return Place(Json(nullptr)) != nullptr; }
    bool boolean(bool value) { return Place(Json(value)) != nullptr; }
    bool number_integer(number_integer_t value) { return Place(Json(value)) != nullptr; }
    bool number_unsigned(number_unsigned_t value) { return Place(Json(value)) != nullptr; }
    bool number_float(number_float_t value, const string_t&) { return Place(Json(value)) != nullptr; }
    bool string(string_t& value) { return Place(Json(std::move(value))) != nullptr; }
    bool binary(binary_t&) { return false; }   // JSON text has none

    bool start_object(size_t) { return Open(Json::object()); }
    bool start_array(size_t) { return Open(Json::array()); }
    bool end_object() {
        keys_.pop_back();
        open_.pop_back();
        return true;
    }
    bool end_array() {
        open_.pop_back();
        return true;
    }

    bool key(string_t& name) {
        Json::object_t& object = open_.back()->get_ref<Json::object_t&>();
        const auto [position, added] = keys_.back().try_emplace(name, object.size());
        if (added) {
            // Appended directly: the ordered object's own insertion would
            // search every earlier key first.
            static_cast<Json::object_t::Container&>(object).emplace_back(std::move(name), nullptr);
            member_ = &object.back().second;
        } else {
            member_ = &(object.begin() + static_cast<std::ptrdiff_t>(position->second))->second;
        }
        return true;
    }

    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    bool tooDeep() const { return tooDeep_; }
    Json& root() { return root_; }

private:
    // Where the next value goes: the root, the end of the open array, or the
    // member whose key came last.
    Json* Place(Json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& container = *open_.back();
        if (container.is_array()) {
            Json::array_t& array = container.get_ref<Json::array_t&>();
            array.push_back(std::move(value));
            return &array.back();
        }
        *member_ = std::move(value);
        return member_;
    }

    bool Open(Json&& container) {
        if (open_.size() >= maxDepth_) {
            tooDeep_ = true;
            return false;
        }
        const bool object = container.is_object();
        open_.push_back(Place(std::move(container)));
        if (object) keys_.emplace_back();
        return true;
    }

    size_t maxDepth_;
    bool tooDeep_ = false;
    Json root_;
    Json* member_ = nullptr;
    std::vector<Json*> open_;   // each inside its parent, which grows no further while it is open
    std::vector<std::unordered_map<std::string, size_t>> keys_;   // one per open object
};

}   // namespace

BoundedJsonResult ParseBoundedJson(std::string_view text, size_t maxDepth) {
    BoundedBuilder builder(maxDepth);
    const bool parsed = Json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, /*strict=*/true,
                                        /*ignore_comments=*/false);
    BoundedJsonResult result;
    if (parsed) {
        result.document = std::move(builder.root());
    } else {
        result.error = builder.tooDeep() ? BoundedJsonError::kTooDeep : BoundedJsonError::kSyntax;
    }
    return result;
}
