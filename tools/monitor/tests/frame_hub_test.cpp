// The ring between the frame loop and the web server's thread, on its own.
#include <gtest/gtest.h>

#include <monitor_web/frame_hub.h>

#include <cstdint>
#include <string>

namespace {

using monitor::FrameHub;

// What a reader starting now takes until the hub has nothing more.
std::string takeAll(const FrameHub &hub, uint64_t &cursor, FrameHub::Next &last) {
  std::string taken;
  std::string text;
  while ((last = hub.take(cursor, text)) == FrameHub::Next::Frame) taken += text;
  return taken;
}

TEST(FrameHub, FramesPublishedBeforeTheEndAreTakenBeforeItIsTold) {
  FrameHub hub(4);
  uint64_t cursor = hub.startCursor();
  hub.publish("a");
  hub.publish("b");
  hub.publish("c");
  hub.close();
  FrameHub::Next last{};
  EXPECT_EQ(takeAll(hub, cursor, last), "abc");
  EXPECT_EQ(last, FrameHub::Next::Closed);
}

TEST(FrameHub, ANewReaderStartsWithTheLatestFrameUnlessFramesAreHeld) {
  FrameHub hub(4);
  FrameHub::Next last{};
  uint64_t first = hub.startCursor();  // nothing yet: the first to come
  EXPECT_EQ(takeAll(hub, first, last), "");
  EXPECT_EQ(last, FrameHub::Next::Pending);
  hub.publish("a");
  hub.publish("b");
  uint64_t latest = hub.startCursor();
  EXPECT_EQ(takeAll(hub, latest, last), "b");
  // Frames nobody watched were not published: "b" is old, the next one is wanted.
  hub.hold();
  uint64_t next = hub.startCursor();
  EXPECT_EQ(takeAll(hub, next, last), "");
  hub.publish("c");
  EXPECT_EQ(takeAll(hub, next, last), "c");
  uint64_t again = hub.startCursor();  // publishing ended the hold
  EXPECT_EQ(takeAll(hub, again, last), "c");
}

// A state holds until the next: a reader gets the one before its place
// first, and a later one in order with the frames.
TEST(FrameHub, ANewReaderGetsTheLatestStateBeforeItsFirstFrame) {
  FrameHub hub(8);
  FrameHub::Next last{};
  std::string state;
  uint64_t none = hub.start(state);
  EXPECT_EQ(state, "");
  hub.publishState("S1");
  hub.publish("a");
  EXPECT_EQ(takeAll(hub, none, last), "S1a");  // met in the ring, in order
  hub.publish("b");
  uint64_t late = hub.start(state);
  EXPECT_EQ(state, "S1");
  EXPECT_EQ(takeAll(hub, late, last), "b");
  hub.publishState("S2");
  uint64_t atState = hub.start(state);  // starts on the state itself
  EXPECT_EQ(state, "");
  EXPECT_EQ(takeAll(hub, atState, last), "S2");
  hub.publish("c");
  hub.hold();
  uint64_t held = hub.start(state);
  EXPECT_EQ(state, "S2");
  hub.publish("d");
  EXPECT_EQ(takeAll(hub, held, last), "d");
}

TEST(FrameHub, AReaderAWholeRingBehindIsToldSo) {
  FrameHub hub(2);
  uint64_t cursor = hub.startCursor();
  hub.publish("a");
  hub.publish("b");
  hub.publish("c");
  std::string text;
  EXPECT_EQ(hub.take(cursor, text), FrameHub::Next::Behind);
  EXPECT_EQ(cursor, 0u);
}

// What a reader that had frame `had` and is handed frame `next` first has
// missed, for every id a client may send: no wrap at the top of the range.
TEST(FrameHub, NamesTheFramesAResumingReaderMissedForEveryId) {
  constexpr uint64_t kTop = UINT64_MAX;
  struct Case {
    uint64_t had, next;
    bool missed;
    uint64_t first, last;
  };
  for (const Case &c : {
           Case{5, 6, false, 0, 0},            // straight on
           Case{5, 7, true, 6, 6},             // one frame missed
           Case{61, 341, true, 62, 340},       // the ring no longer held them
           Case{5, 5, false, 0, 0},            // the same frame: a run begun since
           Case{500, 3, false, 0, 0},          // beyond every frame made: a run begun since
           Case{kTop, 40, false, 0, 0},        // the top id: beyond every frame, no wrap
           Case{kTop - 1, kTop, false, 0, 0},  // straight on at the top
           Case{kTop - 2, kTop, true, kTop - 1, kTop - 1},
           Case{1, kTop, true, 2, kTop - 1},
       }) {
    SCOPED_TRACE(std::to_string(c.had) + " then " + std::to_string(c.next));
    uint64_t first = 0, last = 0;
    EXPECT_EQ(FrameHub::missed(c.had, c.next, first, last), c.missed);
    if (c.missed) {
      EXPECT_EQ(first, c.first);
      EXPECT_EQ(last, c.last);
    }
  }
}

}  // namespace
