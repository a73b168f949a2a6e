// What the exception that ends a program (the switch) costs: the first one in
// a process, which sets up the unwinder's view of the executable, and then
// each one after it. Built twice, with the C++ runtime linked in (as the
// programs are) and shared, to compare: lpc_switch_cost [ROUNDS].
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/host.h"

namespace {

using Clock = std::chrono::steady_clock;

double one_switch_ns(const vpc::ProgramTable& table, vpc::Machine& m) {
  const auto t0 = Clock::now();
  vpc::run_one(table, m, "hop");
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long rounds = argc > 1 ? std::atol(argv[1]) : 100000;
  vpc::ProgramTable table;
  table.add("hop", [](vpc::Machine& m) { m.switch_program("back"); });
  vpc::Machine m;
  const double first = one_switch_ns(table, m);
  std::vector<double> t;
  t.reserve(static_cast<size_t>(rounds));
  for (long i = 0; i < rounds; ++i) t.push_back(one_switch_ns(table, m));
  std::nth_element(t.begin(), t.begin() + static_cast<long>(t.size() / 2), t.end());
  std::printf("first switch %.1f us, then %.0f ns each (median of %ld)\n", first / 1000, t[t.size() / 2], rounds);
}
