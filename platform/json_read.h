// JSON text into an ordered_json in linear time. ordered_json's own parser
// looks every member name up in the object before it adds it, a scan per name:
// an object of n members costs n^2 / 2 compares, and a driver's block of ten
// thousand fields took most of a second. Here the names of a large object are
// found through a hashed index while it is read. The result is the same as
// ordered_json::parse gives: members in their order, a repeated name keeping
// its first place and its last value.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace vpc {

// The whole text must be one JSON value. Throws what ordered_json::parse
// throws: json::parse_error (with the byte), json::out_of_range (a number
// too large for any number type).
nlohmann::ordered_json parse_json_in_order(std::string_view text);

// Adds a member at the end of obj without looking for the name first; the
// caller knows that the name is new (a block's names are unique).
nlohmann::ordered_json& append_member(nlohmann::ordered_json& obj, std::string name, nlohmann::ordered_json value);

}  // namespace vpc
