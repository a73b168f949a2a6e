// Fuzz target body for one lesson program (LPC_FUZZ_PROGRAM) on a random
// lesson file and random block values: the numbers of the block, its texts
// (separated by '|'), a tail of keys, and the rest is the lesson file. A
// program must end with a switch or a report, never a crash. The build
// compiles it once for each program of modules/modules.txt, as
// module_NAME_fuzz.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/shared_block.h"
#include "driver/lesson_error.h"
#include "modules/registry.h"
#include "platform/error.h"
#include "platform/host.h"
#include "tests/testkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vpc::ProgramTable table = lesson::module_programs();
  static testkit::Bench* bench = new testkit::Bench({});
  if (size < 16) return 0;
  const char* program = LPC_FUZZ_PROGRAM;
  vpc::Machine& m = bench->machine;
  m.block = vpc::Block();
  lesson::complete_block(m.block);
  m.block.set("true_value", -1.0f);
  m.block.set("return_program", std::string("driver"));
  m.screen = vpc::Screen();
  auto number = [&](size_t at) {
    return static_cast<float>(static_cast<int16_t>(data[at] | (data[at + 1] << 8))) / ((data[at] & 1) ? 1.0f : 4.0f);
  };
  static const char* const kNumbers[] = {"frame_first", "frame_last", "pause_code", "default_pause",
                                         "status_index", "sheet_frame_fg", "sheet_colour_b"};
  for (size_t i = 0; i < 7; ++i) m.block.set(kNumbers[i], number(1 + 2 * i));
  // Small record numbers most of the time, so that frames read real records.
  if (data[15] & 1) {
    m.block.set("frame_first", static_cast<float>(1 + data[1] % 8));
    m.block.set("frame_last", static_cast<float>(1 + data[1] % 8 + data[2] % 40));
  }
  std::string rest(reinterpret_cast<const char*>(data + 16), size - 16);
  static const char* const kTexts[] = {"layout", "frame_arg1", "frame_arg2", "frame_arg3", "frame_arg4", "frame_arg5",
                                       "prompt_pos"};
  size_t at = 0;
  for (const char* name : kTexts) {
    const size_t bar = rest.find('|', at);
    const size_t end = bar == std::string::npos ? rest.size() : bar;
    m.block.set(name, rest.substr(at, std::min<size_t>(end - at, 40)));
    at = std::min(rest.size(), end + 1);
  }
  // Keys: up to 64 characters after the texts, each one key.
  const size_t nkeys = std::min<size_t>(64, rest.size() - at);
  std::string keys;
  for (size_t i = 0; i < nkeys; ++i) {
    const char c = rest[at + i];
    keys += (c == '{' || static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) ? ' ' : c;
  }
  at += nkeys;
  m.close_records();
  bench->dir.write("UN3A.DAT", rest.substr(at));
  bench->set_keys(keys + "    qQ{Enter}");
  try {
    m.open_records("C:UN3A.DAT", 40);
    (void)vpc::run_one(table, m, program);
  } catch (const vpc::PlatformError&) {
  } catch (const vpc::KeysExhausted&) {
  } catch (const lesson::LessonError&) {
  } catch (const vpc::StopRequest&) {
  }
  return 0;
}
