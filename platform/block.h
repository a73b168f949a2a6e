// The shared block as the machine carries it: an ordered list of named fields.
// The machine knows only the four kinds of value; which fields the lesson
// programs use, and with which kind, is the lesson system's business (common/).
// Fields that no program names (the driver's own) travel untouched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace vpc {

using Bytes = std::vector<uint8_t>;
using TextList = std::vector<std::string>;
// number (single precision), text (code page 437 bytes), list of texts, bytes
using Value = std::variant<float, std::string, TextList, Bytes>;

const char* kind_name(const Value& v);

// The fields keep the order in which they came; a hashed index of the names
// beside them keeps every lookup, add and set constant in the block's size, so
// that a driver's block of thousands of fields reads and writes in linear time.
class Block {
 public:
  Value* find(std::string_view name);
  const Value* find(std::string_view name) const;
  // Adds the field at the end if it is not there yet; returns it.
  Value& add(const std::string& name, Value initial);
  void set(const std::string& name, Value v);
  const std::vector<std::pair<std::string, Value>>& fields() const { return fields_; }
  void reserve(size_t n);
  bool operator==(const Block& o) const { return fields_ == o.fields_; }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::vector<std::pair<std::string, Value>> fields_;
  std::unordered_map<std::string, size_t, Hash, std::equal_to<>> index_;  // name -> place in fields_
};

}  // namespace vpc
