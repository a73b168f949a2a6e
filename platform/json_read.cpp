// JSON text into an ordered_json in linear time, through the parser's SAX events.
#include "platform/json_read.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace vpc {
namespace {

using json = nlohmann::ordered_json;
using Members = std::vector<std::pair<const std::string, json>>;

Members& members(json& obj) { return obj.get_ref<json::object_t&>(); }

// Small objects are searched in place; from this size on a hashed index is
// kept, which costs more than a scan of a few names.
constexpr size_t kIndexFrom = 16;

class Builder {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  bool null() { return put(json(nullptr)), true; }
  bool boolean(bool b) { return put(json(b)), true; }
  bool number_integer(number_integer_t v) { return put(json(v)), true; }
  bool number_unsigned(number_unsigned_t v) { return put(json(v)), true; }
  bool number_float(number_float_t v, const string_t&) { return put(json(v)), true; }
  bool string(string_t& s) { return put(json(std::move(s))), true; }
  bool binary(binary_t& b) { return put(json::binary(std::move(b))), true; }
  bool start_object(size_t) {
    levels_.push_back({put(json::object()), {}});
    return true;
  }
  bool end_object() {
    levels_.pop_back();
    return true;
  }
  bool start_array(size_t) {
    levels_.push_back({put(json::array()), {}});
    return true;
  }
  bool end_array() {
    levels_.pop_back();
    return true;
  }
  bool key(string_t& name) {
    Level& level = levels_.back();
    Members& m = members(*level.value);
    size_t at = m.size();
    if (m.size() < kIndexFrom) {
      for (size_t i = 0; i < m.size(); ++i)
        if (m[i].first == name) at = i;
    } else {
      if (level.index.empty())
        for (size_t i = 0; i < m.size(); ++i) level.index.emplace(m[i].first, i);
      at = level.index.try_emplace(name, m.size()).first->second;
    }
    if (at == m.size()) m.emplace_back(std::move(name), json());
    target_ = &m[at].second;
    return true;
  }
  // As ordered_json::parse does: the library's own exception, of its own type
  // (parse_error with the byte, out_of_range for a number too large).
  [[noreturn]] bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& e) {
    switch ((e.id / 100) % 100) {
      case 1:
        throw *static_cast<const json::parse_error*>(&e);
      case 4:
        throw *static_cast<const json::out_of_range*>(&e);
      default:
        throw json::other_error::create(e.id, e.what(), nullptr);
    }
  }

  json& root() { return root_; }

 private:
  struct Level {
    json* value;
    std::unordered_map<std::string, size_t> index;  // only for large objects
  };
  // Where the next value goes: the root, the end of an array, or the member
  // whose name came last.
  json* put(json&& v) {
    if (levels_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    json& top = *levels_.back().value;
    if (top.is_array()) {
      top.get_ref<json::array_t&>().push_back(std::move(v));
      return &top.get_ref<json::array_t&>().back();
    }
    *target_ = std::move(v);
    return target_;
  }

  json root_;
  json* target_ = nullptr;
  std::vector<Level> levels_;
};

}  // namespace

json parse_json_in_order(std::string_view text) {
  Builder b;
  json::sax_parse(text.begin(), text.end(), &b);
  return std::move(b.root());
}

json& append_member(json& obj, std::string name, json value) {
  if (obj.is_null()) obj = json::object();
  Members& m = members(obj);
  m.emplace_back(std::move(name), std::move(value));
  return m.back().second;
}

}  // namespace vpc
