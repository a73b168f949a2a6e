// lesson: the runner. Plays a whole lesson in one process.
#include <cstdio>

int main() {
  std::fprintf(stderr, "lesson: the runner is being built\n");
  return 1;
}
