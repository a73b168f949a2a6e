// The key queue: poll_key and wait_key on one queue, extended keys, function
// key texts, and when the key source is asked to wait.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/error.h"
#include "platform/key_script.h"
#include "platform/screen.h"

namespace {

using vpc::Key;

// A source that records how it is asked: keys for its waits, and keys that
// arrive "while the program works" at the next poll.
class CountingSource : public vpc::KeySource {
 public:
  std::deque<Key> for_waits;
  std::deque<Key> at_next_poll;
  int polls = 0, waits = 0;
  void poll(vpc::Keyboard& k) override {
    ++polls;
    while (!at_next_poll.empty()) {
      k.type(at_next_poll.front());
      at_next_poll.pop_front();
    }
  }
  std::optional<Key> wait(vpc::Keyboard&, const vpc::Screen&) override {
    ++waits;
    if (for_waits.empty()) throw vpc::KeysExhausted();
    const Key k = for_waits.front();
    for_waits.pop_front();
    return k;
  }
};

struct KeyboardTest : ::testing::Test {
  vpc::Screen screen;
  vpc::Keyboard kb;
  CountingSource source;
  void SetUp() override { kb.set_source(&source); }
  std::string poll() { return kb.poll_key(screen); }
  char wait() { return kb.wait_key(screen); }
};

TEST_F(KeyboardTest, PollGivesExtendedKeysAsTwoCharacters) {
  kb.type(Key::ch('a'));
  kb.type(Key::ext(vpc::scan::Left));
  kb.type(Key::ch(13));
  EXPECT_EQ(poll(), "a");
  EXPECT_EQ(poll(), std::string("\0K", 2));  // 0 then scan code 75
  EXPECT_EQ(poll(), "\r");
  EXPECT_EQ(poll(), "");
  EXPECT_EQ(source.waits, 0);
}

TEST_F(KeyboardTest, WaitGivesAnExtendedKeyInTwoCalls) {
  kb.type(Key::ext(vpc::scan::F2));
  kb.type(Key::ch('z'));
  EXPECT_EQ(wait(), '\0');
  EXPECT_EQ(kb.pending_scan(), vpc::scan::F2);
  EXPECT_EQ(wait(), static_cast<char>(60));
  EXPECT_EQ(wait(), 'z');
  EXPECT_EQ(source.waits, 0);
}

TEST_F(KeyboardTest, PollAndWaitShareTheQueueInTypingOrder) {
  kb.type(Key::ext(vpc::scan::Del));
  kb.type(Key::ch('b'));
  kb.type(Key::ext(vpc::scan::Up));
  EXPECT_EQ(wait(), '\0');
  EXPECT_EQ(poll(), std::string(1, static_cast<char>(83))) << "the second half of Del, alone";
  EXPECT_EQ(poll(), "b");
  EXPECT_EQ(wait(), '\0');
  EXPECT_EQ(wait(), static_cast<char>(72));
  EXPECT_EQ(poll(), "");
}

TEST_F(KeyboardTest, TheSecondEmptyPollInARowWaitsOnTheSource) {
  source.for_waits = {Key::ch('w'), Key::ch('v')};
  EXPECT_EQ(poll(), "");
  EXPECT_EQ(source.waits, 0) << "one empty poll is not a wait";
  EXPECT_EQ(poll(), "w");
  EXPECT_EQ(source.waits, 1);

  // A key taken in between starts the count again.
  EXPECT_EQ(poll(), "");
  source.at_next_poll = {Key::ch('p')};
  EXPECT_EQ(poll(), "p");
  EXPECT_EQ(poll(), "");
  EXPECT_EQ(source.waits, 1);
  // So does a wait_key.
  kb.type(Key::ch('q'));
  EXPECT_EQ(wait(), 'q');
  EXPECT_EQ(poll(), "");
  EXPECT_EQ(source.waits, 1);
  EXPECT_EQ(poll(), "v");
  EXPECT_EQ(source.waits, 2);

  // The host's reset before a program starts: its first empty poll is not a wait.
  EXPECT_EQ(poll(), "");
  kb.reset_poll_count();
  EXPECT_EQ(poll(), "");
  EXPECT_EQ(source.waits, 2);
}

TEST_F(KeyboardTest, WaitWithAnEmptyQueueAsksTheSource) {
  source.for_waits = {Key::ext(vpc::scan::F1)};
  EXPECT_EQ(wait(), '\0');
  EXPECT_EQ(wait(), static_cast<char>(59));
  EXPECT_EQ(source.waits, 1);
  EXPECT_THROW(wait(), vpc::KeysExhausted);

  vpc::Keyboard alone;  // no source at all: nothing can ever come
  EXPECT_EQ(alone.poll_key(screen), "");
  EXPECT_THROW(alone.poll_key(screen), vpc::KeysExhausted);
  EXPECT_THROW(alone.wait_key(screen), vpc::KeysExhausted);
}

TEST_F(KeyboardTest, DiscardTakesWhatWaitsAndNeverWaits) {
  kb.type(Key::ch('x'));
  kb.type(Key::ext(vpc::scan::Right));
  source.at_next_poll = {Key::ch('y')};  // typed while the program worked
  EXPECT_EQ(wait(), 'x');
  EXPECT_EQ(wait(), '\0');  // half of Right taken, half pending
  kb.discard_keys();
  EXPECT_TRUE(kb.queued().empty());
  EXPECT_FALSE(kb.pending_scan());
  EXPECT_EQ(source.waits, 0);
  source.for_waits = {Key::ch('s')};
  EXPECT_EQ(poll(), "s") << "after a discard the queue is known to be empty: the next empty poll waits";
}

TEST(KeyboardDiscard, NeverTakesAScriptedKey) {
  vpc::Screen screen;
  vpc::Keyboard kb;
  vpc::ScriptFrontEnd front(vpc::parse_key_script("{ahead}ab{/ahead} "));
  kb.set_source(&front);
  front.start(kb);
  kb.discard_keys();  // takes the keys typed ahead only
  EXPECT_EQ(front.remaining(), 1u);
  EXPECT_EQ(kb.poll_key(screen), " ");
  EXPECT_EQ(front.remaining(), 0u);
}

TEST(KeyboardKeyTexts, FunctionKeysTypeTheirTextOrTheirCode) {
  vpc::Screen screen;
  vpc::Keyboard kb;
  kb.type(Key::ext(vpc::scan::F3));
  kb.set_key_text(3, "run");
  kb.set_key_text(10, std::string(20, 'k'));
  EXPECT_EQ(kb.key_text(10), std::string(15, 'k')) << "a key text holds 15 characters";
  kb.type(Key::ext(vpc::scan::F3));
  kb.type(Key::ext(vpc::scan::F4));
  kb.set_key_text(3, "");
  kb.type(Key::ext(vpc::scan::F3));
  kb.type(Key::ext(vpc::scan::Home));  // not a function key: never a text
  std::string got;
  while (!kb.queued().empty() || kb.pending_scan()) got += kb.wait_key(screen);
  EXPECT_EQ(got, std::string("\0=run\0>\0=\0G", 11));
  for (int n : {0, 11, -1}) EXPECT_THROW(kb.set_key_text(n, "x"), vpc::PlatformError) << n;
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(vpc::Keyboard().key_text(n), "") << "F" << n << " starts empty";
}

}  // namespace
