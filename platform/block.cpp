// The machine's block of named fields: lookup, adding and setting by name.
#include "platform/block.h"

namespace vpc {

// The cases follow the order of the alternatives in Value, so a change of that order must be made
// here too.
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

Value* Block::find(std::string_view name) {
  auto it = index_.find(name);
  // The pointer leads into the vector, so adding a field may invalidate it.
  return it == index_.end() ? nullptr : &fields_[it->second].second;
}

const Value* Block::find(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &fields_[it->second].second;
}

void Block::reserve(size_t n) {
  fields_.reserve(n);
  index_.reserve(n);
}

Value& Block::add(const std::string& name, Value initial) {
  // The index entry is made first, with the place that emplace_back is about to fill.
  auto [it, added] = index_.try_emplace(name, fields_.size());
  // An existing field keeps its value, and initial is dropped.
  if (!added) return fields_[it->second].second;
  fields_.emplace_back(name, std::move(initial));
  return fields_.back().second;
}

void Block::set(const std::string& name, Value v) {
  auto [it, added] = index_.try_emplace(name, fields_.size());
  if (added) {
    fields_.emplace_back(name, std::move(v));
  } else {
    // The field keeps its place, though its kind may change.
    fields_[it->second].second = std::move(v);
  }
}

}  // namespace vpc
