// The machine state file: a whole machine out and back in unchanged, and bad
// files refused with a message naming the field, the machine left as it was.
#include "platform/state_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/cp437.h"
#include "platform/error.h"
#include "tests/testkit.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

using testkit::slurp;

// Binary mode writes the text byte for byte, and trunc replaces whatever the file held. The stream
// closes when the function returns, so a load that follows sees the complete file.
void spill(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// A machine with something in every part that a state file carries.
struct Busy {
  // Declared before m, so it is built first and destroyed last: the folder outlives the machine
  // that has a record file open in it.
  testkit::TempDir dir;
  vpc::Machine m;
  // The values are chosen to differ from those of a fresh machine, so that a part lost in a save
  // or a load shows up as a difference. The expectation at the end is an EXPECT because ASSERT
  // macros return from the function and cannot be used in a constructor.
  Busy() {
    dir.write("UN3A.DAT", testkit::records({"one", "two \x82t\xe9"}));
    dir.write("floppy/HELP.DAT", "h");
    m.drives.map('C', dir.path());
    m.drives.map('A', dir.path() / "floppy");
    // A file without a default loads with C, so only another letter shows that the default drive
    // is really carried. It also means that the record file below has to name C: itself.
    m.drives.set_default('A');
    // Driver fields mixed with the programs' ones, in no sorted order.
    m.block.set("zeta", 1.5f);
    m.block.set("pause_code", -2.5f);
    // Eleven bytes from the literal and then a zero byte: characters above 0x7f, two that are
    // control codes in ASCII (0x01 and 0x7f), and a NUL at the end that is lost if the text is
    // handled as a C string anywhere on the way.
    m.block.set("learner_a", std::string("caf\x82 \xb0\xb1\xdb \x01\x7f", 11) + std::string(1, '\0'));
    m.block.set("subst", vpc::TextList{"", "\xc9\xcd\xbb", "his"});
    m.block.set("logo_image", vpc::Bytes{0, 1, 0x7f, 0x80, 0xff});
    // This and the next two fields try the number format: a value far beyond 64-bit integers, a
    // fraction with no exact binary form, and a whole number, which version 2 writes as an
    // integer.
    m.block.set("big", 1e30f);
    m.block.set("tiny", 0.1f);
    m.block.set("whole", -1.0f);
    m.open_records("C:UN3A.DAT", 40);
    m.read_record(2);
    // The active and the visible page differ, so swapping them in the file would be noticed. It
    // comes before put_text because the text goes to the active page: the round-trip test looks
    // for it on page 2.
    m.screen.set_pages(2, 1);
    m.screen.set_colours(20, 3, 5);
    // Ten characters from column 71 fill columns 71 to 80. The last one lands in the last column,
    // and that is the only place where a wrap can be pending.
    m.screen.move_cursor(24, 71, 0, 0, 7);
    m.screen.put_text("\xb0\xb1\xb2\xdb\x01\x02\x03\x04\x05\x06");  // ends in a pending wrap on row 24
    m.keyboard.set_key_text(5, "hello");
    // An extended key reaches a program as two characters, a zero and then its scan code. Being
    // first in the queue, Left is the key that the wait_key below splits.
    m.keyboard.type(vpc::Key::ext(vpc::scan::Left));
    m.keyboard.type(vpc::Key::ch('#'));
    // In the state file a brace opens a key name such as {F1}, so a plain '{' checks that the
    // character is told apart from a name.
    m.keyboard.type(vpc::Key::ch('{'));
    m.keyboard.type(vpc::Key::ch(' '));
    m.keyboard.type(vpc::Key::ch(13));
    m.keyboard.type(vpc::Key::ch(0x82));
    m.keyboard.type(vpc::Key::ext(200));
    EXPECT_EQ(m.keyboard.wait_key(m.screen), '\0');  // half of Left taken: its scan code waits
    m.set_beeps(3);
    m.set_next_program("wframe");
  }
};

// The machine as version 1 wrote it (every page, every pixel as a digit), for
// files that drivers and earlier saves left. The rest of the screen is the
// same in both versions.
json version_1(const vpc::Machine& m, const fs::path& base) {
  // Starts from the version 2 form and replaces just the version number, the pages, the pixels and
  // the graphics cells. The other members go through as state_to_json wrote them.
  json j = vpc::state_to_json(m, base);
  j["version"] = 1;
  const vpc::Screen& s = m.screen;
  json pages = json::array();
  for (int p = 0; p < vpc::kPages; ++p) {
    json text = json::array(), attrs = json::array();
    for (const auto& row : s.page(p)) {
      std::string t, a;
      // Two hex digits and the closing NUL that snprintf adds. A row of 80 cells thus gives 160
      // digits, with no shortening for a row of one attribute.
      char hex[3];
      for (const vpc::Cell& cell : row) {
        std::snprintf(hex, sizeof hex, "%02x", cell.attr);
        a += hex;
        t += static_cast<char>(cell.ch);
      }
      // JSON text must be UTF-8, and dump throws on a string that is not, so the raw code page 437
      // bytes are converted before they go in. The row is built in bytes first, one per cell, and
      // keeps its closing spaces, as version 1 demands the full width.
      text.push_back(vpc::cp437::to_utf8(t));
      attrs.push_back(a);
    }
    // The nested braces make one object with the members text and attrs, because both inner pairs
    // begin with a string.
    pages.push_back({{"text", text}, {"attrs", attrs}});
  }
  j["screen"]["pages"] = pages;
  json rows = json::array();
  for (int y = 0; y < vpc::kGraphicsHeight; ++y) {
    std::string row;
    // Colours 0 to 3 become the digits '0' to '3', one per pixel, so that the pixels 3 0 0 1 begin
    // a row with "3001".
    for (int x = 0; x < vpc::kGraphicsWidth; ++x) row += static_cast<char>('0' + s.pixel(x, y));
    rows.push_back(row);
  }
  j["screen"]["graphics"]["pixels"] = rows;
  json cells = json::array();
  // The string is built from iterators and not from a C string, so a zero byte in a cell does not
  // cut the row short.
  for (const auto& r : s.graphics_cells()) cells.push_back(vpc::cp437::to_utf8(std::string(r.begin(), r.end())));
  j["screen"]["graphics"]["cells"] = cells;
  return j;
}

// Compares through the public accessors and goes on after a difference, so one run lists the parts
// that were lost. Folders are compared too, so both machines must map the same ones.
void expect_same_machine(const vpc::Machine& a, const vpc::Machine& b) {
  EXPECT_EQ(a.block, b.block);
  EXPECT_EQ(a.drives.drives(), b.drives.drives());
  EXPECT_EQ(a.drives.default_drive(), b.drives.default_drive());
  // The one ASSERT here: if just one machine has a record file open, the lines below would
  // dereference a missing file1. It leaves this function but not the test that called it.
  ASSERT_EQ(a.records_open(), b.records_open());
  if (a.records_open()) {
    EXPECT_EQ(a.file1()->dos_name(), b.file1()->dos_name());
    EXPECT_EQ(a.file1()->record_length(), b.file1()->record_length());
    EXPECT_EQ(a.record_buffer(), b.record_buffer());
  }
  EXPECT_EQ(a.screen.mode(), b.screen.mode());
  EXPECT_EQ(a.screen.width(), b.screen.width());
  EXPECT_EQ(a.screen.pages(), b.screen.pages());
  EXPECT_EQ(a.screen.cursor(), b.screen.cursor());
  EXPECT_EQ(a.screen.active_page(), b.screen.active_page());
  EXPECT_EQ(a.screen.visible_page(), b.screen.visible_page());
  EXPECT_EQ(a.screen.foreground(), b.screen.foreground());
  EXPECT_EQ(a.screen.background(), b.screen.background());
  EXPECT_EQ(a.screen.border(), b.screen.border());
  EXPECT_EQ(a.screen.pixels(), b.screen.pixels());
  EXPECT_EQ(a.screen.graphics_cells(), b.screen.graphics_cells());
  EXPECT_EQ(a.screen.graphics_background(), b.screen.graphics_background());
  EXPECT_EQ(a.screen.graphics_palette(), b.screen.graphics_palette());
  EXPECT_EQ(a.screen.graphics_text_colour(), b.screen.graphics_text_colour());
  EXPECT_EQ(a.keyboard.queued(), b.keyboard.queued());
  EXPECT_EQ(a.keyboard.pending_scan(), b.keyboard.pending_scan());
  // Function keys are numbered from 1 to 10, not from 0.
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(a.keyboard.key_text(n), b.keyboard.key_text(n)) << "F" << n;
  EXPECT_EQ(a.beeps(), b.beeps());
  EXPECT_EQ(a.next_program(), b.next_program());
}

// Works in three steps: the loaded machine is compared with the saved one, then the written JSON
// is checked for its exact form, and last a fresh load is saved again and compared byte for byte
// with the first file.
TEST(StateFile, RoundTripKeepsEveryPartOfTheMachine) {
  Busy busy;
  const auto file = busy.dir.path() / "state.json";
  vpc::save_state(busy.m, file);
  vpc::Machine back;
  vpc::load_state(back, file);
  expect_same_machine(busy.m, back);
  // The comparison above would also pass if neither machine had a wrap pending or a scan code
  // waiting. These lines make sure that both were there to be carried.
  EXPECT_TRUE(back.screen.cursor().pending_wrap);
  EXPECT_EQ(back.keyboard.pending_scan(), vpc::scan::Left);
  // Takes keys out of the loaded machine, so it must follow the comparison. The waiting scan code
  // comes first and then the queued '#', which shows that Left was not put back as a whole key.
  EXPECT_EQ(back.keyboard.wait_key(back.screen), static_cast<char>(vpc::scan::Left));
  EXPECT_EQ(back.keyboard.wait_key(back.screen), '#');

  // Field order is the block's own, and a second save of the loaded machine is the same file.
  const json j = json::parse(slurp(file));
  std::vector<std::string> order;
  // The json alias is ordered_json, which keeps members in file order. The library's default type
  // would sort them by name and hide a wrong order.
  for (auto it = j["block"].begin(); it != j["block"].end(); ++it) order.push_back(it.key());
  EXPECT_EQ(order, (std::vector<std::string>{"zeta", "pause_code", "learner_a", "subst", "logo_image", "big", "tiny",
                                             "whole"}));
  // The expected text shows the mapping: 0x82 is é, 0xb0, 0xb1 and 0xdb are the shades and the
  // full block, 0x01 is ☺ and 0x7f is ⌂. The NUL is appended separately because a literal would
  // end at it.
  EXPECT_EQ(j["block"]["learner_a"].get<std::string>(), std::string("café ░▒█ ☺⌂") + '\0');
  EXPECT_EQ(j["block"]["logo_image"]["bytes"], "00017f80ff");
  EXPECT_EQ(j["drives"]["A"], "floppy") << "drive folders are written relative to the state file";
  // Version 2: whole numbers as integers, blank pages null, rows without their
  // closing spaces, a row of one attribute as one byte, a blank plane null.
  EXPECT_EQ(j["version"], 2);
  // Compared as text, because the library finds the numbers -1 and -1.0 equal and would not notice
  // a float that was written.
  EXPECT_EQ(j["block"]["whole"].dump(), "-1");
  EXPECT_EQ(j["block"]["zeta"].dump(), "1.5");
  EXPECT_EQ(j["screen"]["pages"][0], nullptr);
  EXPECT_EQ(j["screen"]["pages"][3], nullptr);
  EXPECT_EQ(j["screen"]["pages"][2]["text"][0], "");
  // List indexes start at 0 and screen rows at 1, so index 23 is row 24. The 70 spaces before
  // column 71 stay: just those at the end of a row are dropped.
  EXPECT_EQ(j["screen"]["pages"][2]["text"][23].get<std::string>(), std::string(70, ' ') + "░▒▓█☺☻♥♦♣♠");
  EXPECT_EQ(j["screen"]["pages"][2]["attrs"][0], "07");
  // The ten characters have another attribute than the 70 cells before them, so the row is written
  // in full: 80 cells of two hex digits are 160 characters.
  EXPECT_EQ(j["screen"]["pages"][2]["attrs"][23].get<std::string>().size(), 160u);
  EXPECT_EQ(j["screen"]["graphics"]["pixels"], nullptr);
  EXPECT_EQ(j["screen"]["graphics"]["cells"], nullptr);
  const auto again = busy.dir.path() / "again.json";
  // A new machine, since two keys have been taken from back and its save would differ. The second
  // file lies in the same folder, so the relative drive folders come out the same.
  vpc::Machine reloaded;
  vpc::load_state(reloaded, file);
  vpc::save_state(reloaded, again);
  EXPECT_EQ(slurp(again), slurp(file));
}

// Sets graphics values that differ from one another, then checks both the loaded machine and the
// packed form of the pixels.
TEST(StateFile, GraphicsScreenRoundTrip) {
  testkit::TempDir dir;
  vpc::Machine m;
  m.drives.map('C', dir.path());
  m.screen.set_graphics_mode();
  m.screen.set_graphics_colours(19, 0);
  m.screen.fill_box(10, 10, 100, 50, 2);
  // A line from a point to itself sets one pixel. With the next line it makes the first four
  // pixels 3 0 0 1, and the box, which starts at row 10, leaves them alone.
  m.screen.draw_line(0, 0, 0, 0, 3);
  m.screen.draw_line(3, 0, 3, 0, 1);
  m.poke(vpc::kTextColourAddress, 3);
  // Three characters from column 38 end in column 40, the last one on this screen, so a wrap is
  // pending here as well.
  m.screen.move_cursor(20, 38);
  m.screen.put_text("Hi!");
  const auto file = dir.path() / "g.json";
  vpc::save_state(m, file);
  vpc::Machine back;
  vpc::load_state(back, file);
  expect_same_machine(m, back);
  EXPECT_EQ(back.screen.graphics_background(), 19);
  EXPECT_EQ(back.screen.cursor().row, 20);
  EXPECT_TRUE(back.screen.cursor().pending_wrap) << "40 columns on the graphics screen";
  // Four pixels to a byte, the leftmost in the high bits: 3 0 0 1 is 0xc1.
  const json j = json::parse(slurp(file));
  const std::string& px = j["screen"]["graphics"]["pixels"].get_ref<const std::string&>();
  // 320 x 200 pixels at four to a byte are 16000 bytes. Base64 turns 5333 full groups of three
  // into 21332 characters, and the one byte left over takes four more with its padding: 21336.
  EXPECT_EQ(px.size(), 16000u / 3 * 4 + 4);
  // The bytes c1 00 00 split into the six-bit values 48, 16, 0 and 0, which base64 writes as w, Q,
  // A and A.
  EXPECT_EQ(px.substr(0, 4), "wQAA");
}

// Files that drivers wrote in version 1, every page and pixel in full, still
// give the same machine.
TEST(StateFile, Version1FilesAreStillRead) {
  for (bool graphics : {false, true}) {
    Busy busy;
    if (graphics) {
      busy.m.screen.set_graphics_mode();
      busy.m.screen.fill_box(0, 0, 319, 199, 1);
      busy.m.screen.move_cursor(3, 5);
      busy.m.screen.put_text("A");
    }
    const auto file = busy.dir.path() / "v1.json";
    // The base folder passed to version_1 is the one that holds v1.json, so the relative drive
    // folders lead back to the same places on loading.
    spill(file, version_1(busy.m, busy.dir.path()).dump(1));
    vpc::Machine back;
    vpc::load_state(back, file);
    expect_same_machine(busy.m, back);
  }
}

TEST(StateFile, OptionalPartsMayBeLeftOut) {
  testkit::TempDir dir;
  // Just the four required members. The folder "." is taken relative to s.json, so C is the temp
  // folder.
  const auto file = dir.write("s.json", R"({"format": "lesson-pc-state", "version": 1,
      "block": {"learner_a": "Pat"}, "drives": {"C": "."}})");
  vpc::Machine m;
  vpc::load_state(m, file);
  EXPECT_EQ(std::get<std::string>(*m.block.find("learner_a")), "Pat");
  EXPECT_FALSE(m.records_open());
  EXPECT_EQ(m.screen.mode(), vpc::Mode::text);
  EXPECT_EQ(m.screen.row_text(0, 1), std::string(80, ' '));
  EXPECT_TRUE(m.keyboard.queued().empty());
  EXPECT_EQ(m.drives.default_drive(), 'C');
}

// Runs a table of cases. Each one writes a single bad file, loads it into a machine that already
// holds a state, and expects a StateFileError with the right text and no change to that machine. A
// new rule in the reader needs a row here.
TEST(StateFile, BadFilesNameTheFieldAndLeaveTheMachineAlone) {
  Busy busy;
  const auto good_file = busy.dir.path() / "good.json";
  vpc::save_state(busy.m, good_file);
  const std::string good = slurp(good_file);
  const json good_json = json::parse(good);
  const json good_v1 = version_1(busy.m, busy.dir.path());
  struct Case {
    const char* name;
    // Gets its own copy of the good JSON, so a case has one fault and cannot disturb the next.
    // Empty when the row gives nullptr, and then raw is used as it stands.
    std::function<void(json&)> change;  // of the good file ("v1" in raw: of its version 1 form)
    // Has two meanings. With a change it is "" for the version 2 form or "v1" for the version 1
    // form; without one it is the file's content, so "" there means an empty file.
    std::string raw;                    // with no change: the whole file
    // A part of the message that must occur in it, usually the field's path and the start of the
    // reason. Byte positions count from 0: in "ok €" the first three bytes are 0 to 2, so the bad
    // character is at byte 3.
    std::string message;
  } cases[] = {
      {"malformed JSON", nullptr, "{\"format\": ", "not valid JSON"},
      {"truncated file", nullptr, good.substr(0, good.size() / 2), "not valid JSON"},
      {"empty file", nullptr, "", "not valid JSON"},
      {"not an object", nullptr, "[]", "top: expected a JSON object"},
      {"missing format", [](json& j) { j.erase("format"); }, "", "top.format: missing"},
      {"wrong format", [](json& j) { j["format"] = "other"; }, "", "format: expected \"lesson-pc-state\""},
      {"missing version", [](json& j) { j.erase("version"); }, "", "top.version: missing"},
      {"version 3", [](json& j) { j["version"] = 3; }, "", "version: expected a whole number from 1 to 2"},
      {"misspelt member", [](json& j) { j["kyes"] = json::array(); }, "", "kyes: not a member of a state file"},
      {"missing block", [](json& j) { j.erase("block"); }, "", "top.block: missing"},
      {"block a list", [](json& j) { j["block"] = json::array(); }, "", "block: expected an object of fields"},
      {"field of no kind", [](json& j) { j["block"]["zeta"] = true; }, "", "block.zeta: expected a number, a text"},
      {"field null", [](json& j) { j["block"]["zeta"] = nullptr; }, "", "block.zeta: expected a number"},
      {"text list with a number", [](json& j) { j["block"]["subst"][1] = 7; }, "", "block.subst[1]: expected a text"},
      {"character outside code page 437", [](json& j) { j["block"]["learner_a"] = "ok \u20ac"; }, "",
       "block.learner_a: character at byte 3 is not in code page 437"},
      {"bytes of odd length", [](json& j) { j["block"]["logo_image"]["bytes"] = "abc"; }, "",
       "block.logo_image.bytes: hex text of odd length"},
      {"bytes not hex", [](json& j) { j["block"]["logo_image"]["bytes"] = "zz"; }, "",
       "block.logo_image.bytes: not a hex digit: z"},
      {"bytes not a text", [](json& j) { j["block"]["logo_image"]["bytes"] = 5; }, "",
       "block.logo_image.bytes: expected a hex text"},
      {"keys not a list", [](json& j) { j["keys"] = "abc"; }, "", "keys: expected a list of keys"},
      {"unknown key name in keys", [](json& j) { j["keys"][1] = "{Fly}"; }, "", "keys[1]: not one key: \"{Fly}\""},
      {"two keys in one", [](json& j) { j["keys"][0] = "ab"; }, "", "keys[0]: not one key"},
      {"key a number", [](json& j) { j["keys"][0] = 65; }, "", "keys[0]: expected a key"},
      {"pending scan 256", [](json& j) { j["pending_scan"] = 256; }, "", "pending_scan: expected a whole number"},
      {"nine key texts", [](json& j) { j["key_texts"].erase(0); }, "", "key_texts: expected 10 texts"},
      {"missing drives", [](json& j) { j.erase("drives"); }, "", "top.drives: missing"},
      {"drive folder that does not exist", [](json& j) { j["drives"]["D"] = "no-such-folder"; }, "",
       "drives.D: Path not found: folder"},
      {"drive of two letters", [](json& j) { j["drives"]["CD"] = "."; }, "", "drives.CD: a drive is one letter"},
      {"drive folder a number", [](json& j) { j["drives"]["C"] = 1; }, "", "drives.C: expected a text"},
      {"default drive of two letters", [](json& j) { j["drives"]["default"] = "AB"; }, "",
       "drives.default: expected one drive letter"},
      {"file1 naming a missing file", [](json& j) { j["file1"]["name"] = "C:NONE.DAT"; }, "",
       "file1: File not found: C:NONE.DAT"},
      {"file1 on an unmapped drive", [](json& j) { j["file1"]["name"] = "Q:UN3A.DAT"; }, "",
       "file1: Path not found: Q: is not a mapped drive"},
      {"file1 record length 0", [](json& j) { j["file1"]["record_length"] = 0; }, "", "file1.record_length"},
      {"file1 record too short", [](json& j) { j["file1"]["record"] = "short"; }, "",
       "file1.record: expected 40 characters"},
      {"file1 a text", [](json& j) { j["file1"] = "C:UN3A.DAT"; }, "", "file1: expected an object or null"},
      {"screen mode a number", [](json& j) { j["screen"]["mode"] = 5; }, "", "screen.mode: expected \"text\""},
      {"screen width 60", [](json& j) { j["screen"]["width"] = 60; }, "", "screen.width: expected 40 or 80"},
      {"cursor row 26", [](json& j) { j["screen"]["cursor"]["row"] = 26; }, "", "screen.cursor.row"},
      {"cursor row 2.5", [](json& j) { j["screen"]["cursor"]["row"] = 2.5; }, "", "screen.cursor.row"},
      {"cursor visible a text", [](json& j) { j["screen"]["cursor"]["visible"] = "yes"; }, "",
       "screen.cursor.visible: expected true or false"},
      {"pending wrap away from the last column", [](json& j) { j["screen"]["cursor"]["col"] = 5; }, "",
       "screen.cursor.pending_wrap: a pending wrap is only possible in the last column"},
      {"foreground 32", [](json& j) { j["screen"]["foreground"] = 32; }, "", "screen.foreground"},
      {"three pages", [](json& j) { j["screen"]["pages"].erase(0); }, "", "screen.pages: expected 4 pages"},
      {"page a number", [](json& j) { j["screen"]["pages"][0] = 5; }, "", "screen.pages[0]: expected an object"},
      {"long text row", [](json& j) { j["screen"]["pages"][2]["text"][0] = std::string(81, 'x'); }, "",
       "screen.pages[2].text[0]: expected at most 80 characters"},
      {"attribute row of three bytes", [](json& j) { j["screen"]["pages"][2]["attrs"][4] = "070707"; }, "",
       "screen.pages[2].attrs[4]: expected 1 or 80 attribute bytes"},
      {"pixels not base64", [](json& j) { j["screen"]["graphics"]["pixels"] = std::string(21336, '*'); }, "",
       "screen.graphics.pixels: expected null or the base64 of 16000 bytes"},
      {"pixels too few", [](json& j) { j["screen"]["graphics"]["pixels"] = "AAAA"; }, "",
       "screen.graphics.pixels: expected null or the base64 of 16000 bytes"},
      {"pixels as version 1 rows", [](json& j) { j["screen"]["graphics"]["pixels"] = json::array(); }, "",
       "screen.graphics.pixels: expected null or the base64"},
      {"cells of 24 rows", [](json& j) { j["screen"]["graphics"]["cells"] = json::array(); }, "",
       "screen.graphics.cells: expected null or 25 rows"},
      {"version 1: blank page null", [](json& j) { j["screen"]["pages"][0] = nullptr; }, "v1",
       "screen.pages[0]: expected an object"},
      {"version 1: short text row", [](json& j) { j["screen"]["pages"][1]["text"][0] = "abc"; }, "v1",
       "screen.pages[1].text[0]: expected 80 characters"},
      {"version 1: pixel digit 4", [](json& j) { j["screen"]["graphics"]["pixels"][0] = std::string(320, '4'); }, "v1",
       "screen.graphics.pixels[0]: expected digits 0-3"},
      {"version 1: pixels null", [](json& j) { j["screen"]["graphics"]["pixels"] = nullptr; }, "v1",
       "screen.graphics.pixels: expected 200 rows"},
      {"beeps below 0", [](json& j) { j["beeps"] = -1; }, "", "beeps: expected a whole number"},
      {"next program a number", [](json& j) { j["next_program"] = 5; }, "", "next_program: expected a text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written into busy's folder, where the floppy folder and UN3A.DAT exist. The drives and file1
    // of the good JSON therefore resolve, and the case's own fault is what stops the load.
    const auto file = busy.dir.path() / "bad.json";
    if (c.change) {
      json j = c.raw == "v1" ? good_v1 : good_json;
      c.change(j);
      spill(file, j.dump(1));
    } else {
      spill(file, c.raw);
    }
    Busy target;  // a machine already holding a state
    try {
      vpc::load_state(target.m, file);
      ADD_FAILURE() << "accepted";
    } catch (const vpc::StateFileError& e) {
      const std::string msg = e.what();
      // rfind with position 0 can match only at the very start, so this tests for a prefix: the
      // file's path, a colon and a space.
      EXPECT_EQ(msg.rfind(file.string() + ": ", 0), 0u) << "the message names the file: " << msg;
      EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
    }
    // Built the same way as target, so it shows what target must still hold. Drive folders are
    // left out of the comparison because each Busy has a temp folder of its own.
    Busy untouched;
    EXPECT_EQ(target.m.block, untouched.m.block) << "the machine took part of a bad file";
    EXPECT_EQ(target.m.screen.pages(), untouched.m.screen.pages());
    EXPECT_EQ(target.m.keyboard.queued(), untouched.m.keyboard.queued());
    EXPECT_EQ(target.m.file1()->dos_name(), "C:UN3A.DAT");
  }
  // A file that cannot be opened is reported with the same exception type as one with bad content,
  // so a caller needs one handler.
  EXPECT_THROW(vpc::load_state(busy.m, busy.dir.path() / "none.json"), vpc::StateFileError);
}

TEST(StateFile, SaveReplacesTheFileAndLeavesNothingBeside) {
  Busy busy;
  const auto file = busy.dir.path() / "s.json";
  spill(file, "old");
  vpc::save_state(busy.m, file);
  EXPECT_NE(slurp(file), "old");
  // Read and write for the owner alone. The save puts a new file in the old one's place, so these
  // permissions survive only if they are carried over to it.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  vpc::save_state(busy.m, file);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
      << "the new file keeps the old one's permissions";
  for (const auto& e : fs::directory_iterator(busy.dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  try {
    // A missing folder is an error that names the path; the save does not create it.
    vpc::save_state(busy.m, busy.dir.path() / "no-folder" / "s.json");
    ADD_FAILURE() << "saved into a folder that does not exist";
  } catch (const vpc::StateFileError& e) {
    EXPECT_NE(std::string(e.what()).find("no-folder"), std::string::npos) << e.what();
  }
}

// A save killed part-way leaves its temp file; the next save removes it, but
// not the temp file of a process that is still saving.
TEST(StateFile, ASaveRemovesWhatKilledSavesLeft) {
  Busy busy;
  const auto file = busy.dir.path() / "s.json";
  pid_t gone = 0;
  for (pid_t p = 4000000; p > 3000000; --p) {
    // Signal 0 sends nothing and just checks that the process exists. ESRCH means that there is
    // none; another error, such as EPERM, means that there is one which may not be signalled, so
    // that number is passed over.
    if (::kill(p, 0) != 0 && errno == ESRCH) {
      gone = p;
      break;
    }
  }
  // If the whole range is in use, gone is still 0 and the test stops here, before it builds file
  // names from it.
  ASSERT_GT(gone, 0);
  const auto stale = busy.dir.path() / ("s.json.tmp-" + std::to_string(gone));
  // The parent of this test stands for another process that is still saving.
  const auto live = busy.dir.path() / ("s.json.tmp-" + std::to_string(::getppid()));
  // Carries the dead process's number but belongs to t.json, so it shows that the clean-up goes by
  // the state file's name as well as by the process.
  const auto other = busy.dir.path() / ("t.json.tmp-" + std::to_string(gone));
  spill(stale, "{\"format\": ");
  spill(live, "{");
  spill(other, "{");
  vpc::save_state(busy.m, file);
  EXPECT_FALSE(fs::exists(stale)) << "the temp file of a killed save stayed";
  EXPECT_TRUE(fs::exists(live)) << "the temp file of a live process went";
  EXPECT_TRUE(fs::exists(other)) << "another state file's temp file went";
}

// The beep count stops at the largest value the reader takes, so that a
// program's save is always one the next program can load.
TEST(StateFile, TheBeepCountSaturatesAndTheFileStaysReadable) {
  Busy busy;
  // One below the limit: the first beep reaches it and the second must leave the count there.
  busy.m.set_beeps(vpc::Machine::kMaxBeeps - 1);
  busy.m.beep();
  busy.m.beep();
  EXPECT_EQ(busy.m.beeps(), vpc::Machine::kMaxBeeps);
  const auto file = busy.dir.path() / "s.json";
  vpc::save_state(busy.m, file);
  vpc::Machine back;
  // An ASSERT, because after a failed load the beep count of back would say nothing.
  ASSERT_NO_THROW(vpc::load_state(back, file));
  EXPECT_EQ(back.beeps(), vpc::Machine::kMaxBeeps);
}

// On a disk where saves keep failing (full), each save still clears what
// killed saves left, reports the cause and keeps the old state. The disk is a
// tmpfs of 64 KB: root is needed to mount it.
TEST(StateFile, AFailedSaveOnAFullDiskKeepsTheOldStateAndLeavesNoTempFile) {
  // Declared before the Unmount guard below and so destroyed after it: the disk is unmounted
  // before the temp folder goes.
  testkit::TempDir dir;
  const auto disk = dir.path() / "disk";
  fs::create_directories(disk);
  // The user is checked first, so mount is tried only as root. A skip returns from the test before
  // the guard exists, and so nothing is unmounted that was never mounted.
  if (::geteuid() != 0 || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here";
  struct Unmount {
    fs::path p;
    // Runs however the test ends, a failed ASSERT or an exception included, so the mount does not
    // stay behind.
    ~Unmount() { ::umount(p.c_str()); }
  } unmount{disk};
  vpc::Machine m;
  const auto file = disk / "s.json";
  spill(file, "old state");
  // Linux process numbers stay below 4194304, so this one cannot belong to a running process.
  const auto stale = disk / "s.json.tmp-999999999";  // no such process
  spill(stale, std::string(1000, '{'));
  // 2000 texts of 36 characters are 72000 bytes even before quotes and commas, against 65536 on
  // the disk.
  m.block.set("big", vpc::TextList(2000, std::string(36, 'x')));  // far more than 64 KB as JSON
  try {
    vpc::save_state(m, file);
    ADD_FAILURE() << "the save on a full disk succeeded";
  } catch (const vpc::StateFileError& e) {
    EXPECT_NE(std::string(e.what()).find("s.json: cannot be written (No space left on device)"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(slurp(file), "old state");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(disk)) left.push_back(e.path().filename().string());
  // A single name is expected, so the order in which the folder is listed does not matter. It
  // covers both the stale temp file and the one that the failed save began.
  EXPECT_EQ(left, std::vector<std::string>{"s.json"});
}

}  // namespace
