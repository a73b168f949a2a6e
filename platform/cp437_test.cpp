// Code page 437 at the edges: every byte has one Unicode form and comes back.
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace {

namespace cp = vpc::cp437;

TEST(Cp437, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = cp::to_utf8(all);
  EXPECT_EQ(cp::from_utf8(utf8), all);
  EXPECT_EQ(cp::to_utf8("\x01\x7f\xb0\xdb\xe1\xff"), "☺⌂░█ß\u00a0");
  EXPECT_EQ(cp::to_utf8("caf\x82"), "café");
}

TEST(Cp437, LenientFormsReadBackAsTheirBytes) {
  EXPECT_EQ(cp::from_utf8("\t\n\x7f"), std::string("\t\n\x7f"));  // controls as themselves
  EXPECT_EQ(cp::from_utf8("β"), std::string("\xe1"));             // beta for sharp s
}

TEST(Cp437, MalformedOrForeignTextIsRefusedAtItsByte) {
  struct Case {
    std::string text;
    size_t at;
  } cases[] = {
      {"ok \xe2\x82\xac", 3},       // the euro sign is not in the code page
      {"a\x80", 1},                 // a lone continuation byte
      {"ab\xc3", 2},                // cut off
      {"\xc0\x80", 0},              // an overlong NUL
      {"x\xe0\x81\x81", 1},         // an overlong A
      {"\xed\xa0\x80", 0},          // a surrogate
      {"\xf8\x88\x80\x80\x80", 0},  // five bytes
  };
  for (const auto& c : cases) {
    size_t at = 99;
    EXPECT_FALSE(cp::from_utf8(c.text, &at)) << c.at;
    EXPECT_EQ(at, c.at);
  }
}

}  // namespace
