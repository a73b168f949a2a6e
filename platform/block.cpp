// The machine's block of named fields: lookup, adding and setting by name.
#include "platform/block.h"

namespace vpc {

const char* kind_name(const Value& v) {
  switch (v.index()) {
    case 0:
      return "number";
    case 1:
      return "text";
    case 2:
      return "list of texts";
    default:
      return "bytes";
  }
}

Value* Block::find(const std::string& name) {
  for (auto& [n, v] : fields_)
    if (n == name) return &v;
  return nullptr;
}

const Value* Block::find(const std::string& name) const {
  for (const auto& [n, v] : fields_)
    if (n == name) return &v;
  return nullptr;
}

Value& Block::add(const std::string& name, Value initial) {
  if (Value* v = find(name)) return *v;
  fields_.emplace_back(name, std::move(initial));
  return fields_.back().second;
}

void Block::set(const std::string& name, Value v) {
  if (Value* cur = find(name)) {
    *cur = std::move(v);
  } else {
    fields_.emplace_back(name, std::move(v));
  }
}

}  // namespace vpc
