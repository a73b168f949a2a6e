// The shared block as the lesson programs see it: every named field by its
// name and kind, over the machine's block of named fields. Fields the programs
// do not name (the driver's own) stay in the machine block untouched.
#pragma once

#include <cstdint>
#include <string>

#include "common/module_files.h"
#include "platform/block.h"

namespace lesson {

enum class Kind { number, text, texts, bytes };

struct FieldSpec {
  const char* name;
  Kind kind;
};

// The named fields in the order the block holds them.
extern const FieldSpec kSharedFields[];
extern const size_t kSharedFieldCount;
inline constexpr size_t kTextListSize = 10;  // status_text and subst: elements 0 to 9

// Adds every named field that the block lacks (numbers 0, texts "", ten empty
// texts) and checks the kinds of those it has. A field of the wrong kind, a
// list of more than ten texts or a logo_image over kLogoImageSize bytes is the
// platform's "Type mismatch" report naming the field.
void complete_block(vpc::Block& block);

// The references point into the machine's block: adding a field to that block
// afterwards (vpc::Block::add) may move its fields, so complete the block
// first; a SharedBlock made later completes it itself.
class SharedBlock {
 public:
  explicit SharedBlock(vpc::Block& block);

#define LESSON_NUMBER(n) float& n;
#define LESSON_TEXT(n) std::string& n;
#define LESSON_TEXTS(n) vpc::TextList& n;
#define LESSON_BYTES(n) vpc::Bytes& n;
#include "common/shared_fields.inc"
#undef LESSON_NUMBER
#undef LESSON_TEXT
#undef LESSON_TEXTS
#undef LESSON_BYTES
  vpc::Block& raw;

  // Element i of status_text or subst; outside 0-9 is "Subscript out of range".
  std::string& status(int i);
  std::string& slot(int i);
  // Truth values are copied from true_value and false_value, never literals.
  void set_flag(float& flag, bool value) { flag = value ? true_value : false_value; }

 private:
  struct Completed {};
  SharedBlock(vpc::Block& block, Completed);
};

// The one rounding of numbers to whole numbers: halves away from zero; a
// result outside -32768..32767 is the platform's "Overflow", naming what.
int16_t round16(double value, const std::string& what);
inline bool is_true(float v) { return v != 0.0f; }

// The numeric value of a text, as the PC's BASIC reads one (VAL): leading
// blanks, a sign, digits, a decimal point and an exponent; anything else ends
// the number, and a text without one is 0.
double numeric_value(const std::string& text);

}  // namespace lesson
