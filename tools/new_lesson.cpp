// lesson new: the starting lesson, written out and built.
#include "tools/new_lesson.h"


#include "driver/lesson_error.h"
#include "driver/lesson_plan.h"
#include "platform/host_file.h"
#include "tools/lesson_source.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

// Frames in an order in which each one finds the screen it needs: wframe,
// splitframe and tabledemo layout 1 set up the text screen themselves;
// choiceq draws over whatever is there, so it clears from row 1, column 1;
// yesnoq and gframe layout 1 set up the graphics screen. The closing frame
// sets up its own screen, because a learner who quits reaches it from any
// frame.
constexpr const char* kScript = R"lesson(# A lesson to start from, made by `lesson new`. It uses each of the nine
# modules once. Change the texts in lesson.src, then:
#   lesson check DIR                  every frame against its module's limits
#   lesson preview DIR --frame LABEL  play from a frame; saving a file replays it
#   lesson shots DIR --out DIR/shots  one picture a frame, with index.html
#   lesson --lesson DIR               play it as a learner does
# docs/modules.md tells what each module reads (its layout, args and records),
# where it draws and which keys it takes.

title = "My first lesson"
source = "lesson.src"        # the frame text, built into un3a.dat and un3a.idx
help_source = "help.src"     # the worksheet's F2 page, built into help.dat
logo = "logo.img"            # drawn by gframe layout "1" (an image block, at most 1002 bytes)
prompt_text = "►"            # shown where a frame ends and waits for Space
data_drive = "A"
status_text = [
  "Press SPACE to continue",                      # 0: the wait inside a frame (status_index)
  "Press SPACE to continue",                      # 1
  "Press any key",                                # 2
  "SPACE: next question    Q: leave the lesson",  # 3: between choiceq's questions (its default_pause)
  "Press SPACE to open the next window",          # 4: between wframe's windows (its status_index)
]
default_pause = 1   # the pause after a frame: 1 waits for Space at prompt_text
status_index = 0

# The sign-in screen asks for these. persona2 copies learner a-d into &2-&5;
# persona also e and f into &6, &7 and the pronouns into &8 (his/her), &9 (him/her).
[[learner]]
field = "a"
prompt = "Your first name"
max = 16

[[learner]]
field = "b"
prompt = "The product you write about"
max = 24

[[learner]]
field = "sex"
prompt = "Examples say his (M) or her (F)"
choices = "MF"

# No screen, no text: &2 (the name) and &3 (the product) for the frames below.
[[frame]]
module = "persona2"

# A page of text on the 80-column screen, then three windows over it.
[[frame]]
label = "intro"
module = "wframe"
status_index = 4

# Two panels in a red frame, 24 records at fixed places.
[[frame]]
label = "panels"
module = "splitframe"

# The objective -> benefits -> features table; layout "1" sets up its own
# screen, layout "2" would draw a worked example over this one.
[[frame]]
label = "table"
module = "tabledemo"
layout = "1"

# Multiple-choice questions. args: the letters offered, the correct answer of
# each question, the row and the column of the question text. Row 1, column 1
# clears the whole table before the first question.
[[frame]]
label = "quiz"
module = "choiceq"
layout = "1"
args = ["ABC", "BA", "1", "1"]
default_pause = 3

# Six yes/no answers on the graphics screen; the items stand on rows 13-14, 16-19.
[[frame]]
label = "yesno"
module = "yesnoq"

# Every slot, &8 (his/her) among them, for the closing frame.
[[frame]]
module = "persona"

# The worksheet: the learner writes objectives and benefits; F2 shows help.src.
[[frame]]
label = "worksheet"
module = "sheetedit"

# The closing frame (also where Q leads): the graphics page with the rule and
# the logo. args: text row, text column, "NOPROMPT" or "", "WRAP" or "", background.
[[frame]]
label = "goodbye"
module = "gframe"
layout = "1"
args = ["6", "3", "", "WRAP", "1"]
closing = true
)lesson";

// Labels here must match those in kScript, and the modules find text by its position, so adding or
// dropping a line moves everything after it. In yesno, record 1 stands on row 3, so the items,
// records 11-12 and 14-17, land on rows 13-14 and 16-19. The lines of a single blank in panels
// keep its count at 24. An escape such as {yellow} becomes one character of the record and takes
// the place of the blank between two words. Blank lines inside a frame are records; those that end
// it are dropped.
constexpr const char* kSource = R"lesson(@# The frame text of the lesson. Every @frame is named by a frame of
@# lesson.toml; the tools build this file into un3a.dat and un3a.idx.
@# Lines are 40-character records; after @pairs a line holds up to 80
@# (two records). A ">" line ends a block. &2, &3 ... put in the learner's
@# data where the module does so (docs/modules.md says which do).

@# ---- wframe: the page (80 columns, @pairs), then one block per window ----
@frame intro
@pairs
  WELCOME TO YOUR FIRST LESSON

  This page stays behind three windows: press Space to open each of them.
>
@single
THE FIRST WINDOW

Green, rows 5 to 12. Each window shows
its own block of text.
>
THE SECOND WINDOW

Blue, five rows lower and ten columns
to the right of the first.
>
THE THIRD WINDOW

Green again. After it the prompt ►
waits for Space.
>

@# ---- splitframe: 24 records; the first character of each is not shown ----
@frame panels
 TWO PANELS
 {yellow}side{yellow}by{yellow}side
 {bright}LEFT
 {bright}RIGHT
  Six lines of the left panel,
  34 characters each.
 
 
 
 
  Eight lines of the right panel;
  {yellow}colour{yellow}codes colour one word.
 
 
 
 
 
 
>Bottom rows: ">" starts a row,
 and the next record goes beside it.
>{yellow}A{yellow}second{yellow}row
 {text}with{text}its{text}right-hand{text}text
>A third row.
 The end of the two panels.

@# ---- tabledemo layout 1: up to 9 records, rows 17-25 from column 21 ----
@frame table
The table shows how an objective
leads to benefits, and each benefit
to the features behind it. Press
Space to see the objective change.

@# ---- choiceq layout 1: one block per question (@pairs) ----
@frame quiz
@pairs

  Question 1 of 2: which of these is an OBJECTIVE?

     A   The case is made of light aluminium.
     B   To simplify the handling of the daily post.
     C   The staff save an hour a day.
>

  Question 2 of 2: which of these is a BENEFIT?

     A   Fewer letters go astray.
     B   Three modular parts that clip together.
     C   To cut the cost of repairs.
>

@# ---- yesnoq: the first block from row 3 (items on rows 13-14, 16-19, ----
@# ---- the answer field in column 5), the second block from row 22 ----
@frame yesno
Benefits: what the buyer gains

Over to you, &2.
Think of &3.
Is each of these a benefit to the
buyer? Type Y or N on each line.




    Saves an hour every day
    Fewer letters go astray

    Lower postage bills
    Less time in the queue
    Staff free for other work
    Customers get replies sooner
>
All six are benefits: each one says
what the buyer gains.
>

@# ---- sheetedit: block A, 24 table records, one record passed over, ----
@# ---- blocks B (first area), C, D (second area), E ----
@frame worksheet
@pairs
YOUR WORKSHEET: OBJECTIVES, BENEFITS AND FEATURES
The table shows a worked example; below it you write your own.
>
@single
Simplify the handling
of the daily post


Saves an hour a day
Fewer lost letters


Weighs and stamps in
one pass
Reads every postcode

Cut the cost of
repairs


Fewer breakdowns
Repairs in minutes


Few moving parts
Parts clip together


(not shown)
@pairs
Type up to four objectives of your own product, one a line, and press Enter
after each. An empty line ends the list. F2 shows help on writing.
>
Good. Each objective names a job your product does for the buyer.
Next you write the benefits that follow from them.
>
Now write up to four benefits: what the buyer gains from your objectives.
An empty line ends the list.
>
Well done: objectives first, then benefits, then the features.
>

@# ---- gframe layout 1: text from row 6, column 3; "*" draws ZEBI.scr ----
@# With WRAP every line starts with four blanks: a line too long for the
@# screen goes on in the fifth column of the next, where the text stands.
@frame goodbye
    {white}Well done, &2!
{c0}
    *{cyan}Objectives: what it is for.
    *{magenta}Benefits: what the buyer gains.
    *{white}Features: what makes it happen.
{c0}
    You know &8 product better now.
)lesson";

// The two title lines and the blank line after them are the three records passed over, so exactly
// three must stay before @pairs. From there each line, blank ones too, counts as two records: the
// nine lines below fill records 4 to 21, and the ">" line, one record even in pairs mode, is
// record 22.
constexpr const char* kHelp = R"lesson(@# The worksheet's help page (F2): records 1-3 are not read; the help text
@# starts at record 4, two records a line, up to the ">" line (21 lines fit).
@frame help
help.dat: help on writing
for the worksheet

@pairs
HELP ON WRITING

OBJECTIVES say what the product is for. Start with a verb: simplify,
reduce, speed up, protect. One objective to a line.

BENEFITS say what the buyer gains: time, money, safety, fewer worries.

Keys: Enter ends a line, Backspace and Del delete, Ins switches between
insert and overwrite, Left and Right move, Tab jumps to the next stop.
>
)lesson";

// A diamond, 8 x 7 pixels.
const std::vector<std::string> kMarker = {"...22...", "..2112..", ".211112.", "21133112",
                                          ".211112.", "..2112..", "...22..."};

// An open book in a frame, 40 x 24 pixels.
std::vector<std::string> logo_rows() {
  // At two bits a pixel a row packs into 10 bytes, so the block comes to 4 + 24 * 10 = 244 bytes,
  // well under the 1002 that the script's comment on the logo allows. Check that sum before
  // enlarging the picture.
  const int w = 40, h = 24;
  std::vector<std::string> g(h, std::string(w, '.'));
  for (int x = 0; x < w; ++x) g[0][x] = g[h - 1][x] = '3';
  for (int y = 0; y < h; ++y) g[y][0] = g[y][w - 1] = '3';
  // Two pages, columns 5-18 and 21-34, with the spine in columns 19-20 between them. The '.'
  // pixels left around them set the book apart from the frame.
  for (int y = 4; y < 20; ++y) {
    for (int x = 5; x < 19; ++x) g[y][x] = '1';
    for (int x = 21; x < 35; ++x) g[y][x] = '2';
    g[y][19] = g[y][20] = '3';
  }
  // Lines of writing on rows 7, 10, 13 and 16. Skipping columns 17 to 22 keeps the inner margins
  // and the spine clear. This has to follow the page fill, which would otherwise paint over the
  // lines.
  for (int y = 7; y < 18; y += 3)
    for (int x = 7; x < 33; ++x)
      if (x < 17 || x > 22) g[y][x] = '3';
  return g;
}

// Our own small data file under the routine's name: the modules load it and
// the console clears windows itself; it is never executed.
constexpr const char* kRoutine = "LPC clear-window data: the console clears windows itself.\n";

}  // namespace

// The width comes from the first row alone while each row is packed by its own length, so all rows
// must be equally long. No rows at all give just the header, four zero bytes.
std::string image_block(const std::vector<std::string>& rows) {
  const size_t h = rows.size(), w = rows.empty() ? 0 : rows[0].size();
  std::string out;
  // Two bits a pixel make the width word twice the pixel count: kMarker, 8 x 7 pixels, starts with
  // the bytes 10 00 07 00 in hex. Each value must fit in 16 bits, because higher bits are dropped.
  for (size_t v : {2 * w, h}) {
    out += static_cast<char>(v & 255);
    out += static_cast<char>(v >> 8);
  }
  for (const std::string& r : rows) {
    // Packing starts afresh for each row, so no byte is shared between two rows.
    unsigned bits = 0;
    int n = 0;
    for (char c : r) {
      // '.' needs its own case because it does not lie next to the digits in the character set.
      // Each new pixel pushes the earlier ones up two bits, so "1230" gives 01 10 11 00, or 6C in
      // hex. A digit above 3 would spill into the pixel before it.
      bits = (bits << 2) | static_cast<unsigned>(c == '.' ? 0 : c - '0');
      if (++n == 4) {
        out += static_cast<char>(bits);
        bits = 0;
        n = 0;
      }
    }
    // One to three pixels are left over when the width is not a multiple of four. They move up to
    // the high bits: a lone '1' is shifted by 6 and gives 40 in hex.
    if (n) out += static_cast<char>(bits << (2 * (4 - n)));
  }
  return out;
}

// The order is fixed: check the folder, make it, write the sources and images, then build, since
// the build reads the sources back from disk.
std::vector<std::string> write_new_lesson(const fs::path& dir) {
  std::error_code ec;
  // A missing folder and an empty one both pass; a plain file or a folder with anything in it is
  // refused. is_empty answers false when it fails, so a folder that cannot be read is refused too.
  if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec)))
    throw LessonError(where(dir.string(), 0, "already exists and is not an empty folder; nothing was written"));
  // Parent folders are made as well. The call returns false for a folder that already exists,
  // which is fine here, so success is judged by ec and not by the result.
  fs::create_directories(dir, ec);
  if (ec) throw LessonError(where(dir.string(), 0, "cannot be made: " + ec.message()));
  // "lesson.src", "help.src" and "logo.img" must be the names that kScript gives as source,
  // help_source and logo. The contents are std::string because image blocks hold zero bytes, which
  // would cut a C string short.
  const std::pair<const char*, std::string> files[] = {
      {kScriptFile, kScript},
      {"lesson.src", kSource},
      {"help.src", kHelp},
      {"logo.img", image_block(logo_rows())},
      {kMarkerFile, image_block(kMarker)},
      {kRoutineFile, kRoutine},
  };
  std::vector<std::string> written;
  for (const auto& [name, content] : files) {
    try {
      // Any failure to write is passed on as a LessonError, the one type the header promises
      // callers. Files written before it stay in the folder, so another run on the same folder is
      // refused until it is emptied.
      vpc::write_whole_file(dir / name, content);
    } catch (const std::exception& e) {
      throw LessonError(e.what());
    }
    written.push_back(name);
  }
  // Compiling the texts here also puts them through the compiler's checks, so a line in kSource or
  // kHelp that is too long, or a bad escape, fails at this point.
  build_lesson_file(dir / "lesson.src", dir / kRecordFile);
  build_lesson_file(dir / "help.src", dir / kHelpFile);
  // The built files are not in the table above, so they are added by name: six written files and
  // four built ones make ten names in the result.
  for (const char* f : {kRecordFile, kIndexFile, kHelpFile, "help.idx"}) written.push_back(f);
  return written;
}

}  // namespace lesson
