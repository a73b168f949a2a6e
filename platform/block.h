// The shared block as the machine carries it: an ordered list of named fields.
// The machine knows only the four kinds of value; which fields the lesson
// programs use, and with which kind, is the lesson system's business (common/).
// Fields that no program names (the driver's own) travel untouched.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vpc {

using Bytes = std::vector<uint8_t>;
using TextList = std::vector<std::string>;
// number (single precision), text (code page 437 bytes), list of texts, bytes
using Value = std::variant<float, std::string, TextList, Bytes>;

const char* kind_name(const Value& v);

class Block {
 public:
  Value* find(const std::string& name);
  const Value* find(const std::string& name) const;
  // Adds the field at the end if it is not there yet; returns it.
  Value& add(const std::string& name, Value initial);
  void set(const std::string& name, Value v);
  const std::vector<std::pair<std::string, Value>>& fields() const { return fields_; }
  bool operator==(const Block&) const = default;

 private:
  std::vector<std::pair<std::string, Value>> fields_;
};

}  // namespace vpc
