// Completing and checking the shared block; the one rounding; the numeric value of a text.
#include "common/shared_block.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/error.h"

namespace lesson {

// Keeps a block of named fields and the typed references into it in step. One field list,
// shared_fields.inc, is expanded here into a table of names and kinds, and again in the
// constructor to bind each reference by name. complete_block walks the table, adding what is
// absent and refusing what does not fit, so the binding can look fields up unchecked. The two
// number helpers below do not touch the block.
const FieldSpec kSharedFields[] = {
#define LESSON_NUMBER(n) {#n, Kind::number},
#define LESSON_TEXT(n) {#n, Kind::text},
#define LESSON_TEXTS(n) {#n, Kind::texts},
#define LESSON_BYTES(n) {#n, Kind::bytes},
#include "common/shared_fields.inc"
#undef LESSON_NUMBER
#undef LESSON_TEXT
#undef LESSON_TEXTS
#undef LESSON_BYTES
};
const size_t kSharedFieldCount = sizeof(kSharedFields) / sizeof(kSharedFields[0]);

namespace {

// The C++ type returned selects the variant alternative, so complete_block also uses this to name
// the expected kind in its message.
vpc::Value initial(Kind k) {
  switch (k) {
    case Kind::number: return 0.0f;
    case Kind::text: return std::string();
    case Kind::texts: return vpc::TextList(kTextListSize);
    default: return vpc::Bytes();
  }
}

// These numbers must follow the order of the alternatives in vpc::Value; otherwise complete_block
// would refuse sound fields.
size_t index_of(Kind k) {
  switch (k) {
    case Kind::number: return 0;
    case Kind::text: return 1;
    case Kind::texts: return 2;
    default: return 3;
  }
}

// Dereferences the result of find unchecked, so it may run only on a completed block.
template <typename T>
T& get(vpc::Block& b, const char* name) {
  return std::get<T>(*b.find(name));
}

}  // namespace

void complete_block(vpc::Block& block) {
  for (size_t i = 0; i < kSharedFieldCount; ++i) {
    const FieldSpec& f = kSharedFields[i];
    vpc::Value* v = block.find(f.name);
    if (!v) {
      block.add(f.name, initial(f.kind));
      continue;
    }
    // Must come before the std::get calls below, which would throw std::bad_variant_access on
    // another kind.
    if (v->index() != index_of(f.kind)) {
      vpc::fail(vpc::kTypeMismatch, std::string("shared block field ") + f.name + " is a " + vpc::kind_name(*v) +
                                        ", expected a " + vpc::kind_name(initial(f.kind)));
    }
    if (f.kind == Kind::texts) {
      auto& list = std::get<vpc::TextList>(*v);
      if (list.size() > kTextListSize)
        vpc::fail(vpc::kTypeMismatch, std::string("shared block field ") + f.name + " has " +
                                          std::to_string(list.size()) + " texts, at most 10");
      // A short list keeps its texts and gains empty ones, so status and slot need to check only
      // the index.
      list.resize(kTextListSize);
    }
    if (f.kind == Kind::bytes && std::get<vpc::Bytes>(*v).size() > kLogoImageSize) {
      vpc::fail(vpc::kTypeMismatch, std::string("shared block field ") + f.name + " holds " +
                                        std::to_string(std::get<vpc::Bytes>(*v).size()) + " bytes, at most " +
                                        std::to_string(kLogoImageSize));
    }
  }
}

// References can be bound only in the initialiser list, so completion has to happen while the
// delegating constructor's argument is evaluated.
static vpc::Block& completed(vpc::Block& b) {
  complete_block(b);
  return b;
}

// The block is completed once, before the first field is bound.
SharedBlock::SharedBlock(vpc::Block& block) : SharedBlock(completed(block), Completed{}) {}

SharedBlock::SharedBlock(vpc::Block& block, Completed)
    :
#define LESSON_NUMBER(n) n(get<float>(block, #n)),
#define LESSON_TEXT(n) n(get<std::string>(block, #n)),
#define LESSON_TEXTS(n) n(get<vpc::TextList>(block, #n)),
#define LESSON_BYTES(n) n(get<vpc::Bytes>(block, #n)),
#include "common/shared_fields.inc"
#undef LESSON_NUMBER
#undef LESSON_TEXT
#undef LESSON_TEXTS
#undef LESSON_BYTES
      raw(block) {
}

std::string& SharedBlock::status(int i) {
  if (i < 0 || i > 9) vpc::fail(vpc::kSubscriptOutOfRange, "status_text(" + std::to_string(i) + ")");
  return status_text[static_cast<size_t>(i)];
}

std::string& SharedBlock::slot(int i) {
  if (i < 0 || i > 9) vpc::fail(vpc::kSubscriptOutOfRange, "subst(" + std::to_string(i) + ")");
  return subst[static_cast<size_t>(i)];
}

int16_t round16(double value, const std::string& what) {
  const double r = std::round(value);  // halves away from zero
  // Tested after rounding: 32767.4 becomes 32767 and passes, 32767.5 becomes 32768 and fails. The
  // negated form also catches NaN, for which both comparisons are false.
  if (!(r >= -32768.0 && r <= 32767.0)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", value);
    vpc::fail(vpc::kOverflow, what + " = " + buf + " does not round into -32768..32767");
  }
  return static_cast<int16_t>(r);
}

// Copies only the accepted characters into number, so strtod never sees forms it would take by
// itself, such as "inf" or the hexadecimal "0x10", which gives 0 here.
double numeric_value(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool digits = false;
  // The cast matters for characters above 127: isdigit is undefined for a negative char.
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    number += text[i++];
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      number += text[i++];
      digits = true;
    }
  }
  if (!digits) return 0.0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    // A D exponent is rewritten with e, which strtod understands: "1D2" becomes "1e2", 100.
    std::string exp = "e";
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exp += text[j++];
    bool ed = false;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
      exp += text[j++];
      ed = true;
    }
    // An exponent without digits is dropped whole, so "1e+" is 1.
    if (ed) number += exp;
  }
  const double v = std::strtod(number.c_str(), nullptr);
  // A number too large for a double, such as "1e999", comes back from strtod as infinity and
  // yields 0.
  return std::isfinite(v) ? v : 0.0;
}

}  // namespace lesson
