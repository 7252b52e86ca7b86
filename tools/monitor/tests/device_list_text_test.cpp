// The device list as text, for what a real runtime may answer: names with
// spaces and quotes, controls (C0, DEL, C1), bidirectional overrides and line
// separators, bytes that are not UTF-8, printable UTF-8 that stays, classes
// newer than 1.0.x, a device holding both hands.
#include <gtest/gtest.h>

#include <string>

#include <monitor/device_list.h>

namespace monitor {
namespace {

struct TextCase {
  uint32_t index;
  int32_t deviceClass;
  const char *serial;
  const char *model;
  bool left, right;
  const char *plain;
  const char *json;
};

TEST(DeviceListTextTest, RuntimeStringsNeitherSplitFieldsNorReachTheTerminal) {
  const TextCase cases[] = {
      {4, 2, "LHR-1", "VIVE Controller MV", false, true,
       "index=4 class=controller serial=\"LHR-1\" model=\"VIVE Controller MV\" role=right_hand\n",
       R"([{"index":4,"class":"controller","serial":"LHR-1","model":"VIVE Controller MV","role":"right_hand"}])"},
      {0, 1, "a\"b\\c", "\x1b[2Jx\x7f", false, false,
       "index=0 class=hmd serial=\"a\\\"b\\\\c\" model=\"\\x1b[2Jx\\x7f\"\n",
       "[{\"index\":0,\"class\":\"hmd\",\"serial\":\"a\\\"b\\\\c\",\"model\":\"\\u001b["
       "2Jx\\u007f\","
       "\"role\":null}]"},
      {7, 9, "", "caf\xc3\xa9 \xff", true, true,
       "index=7 class=9 serial=\"\" model=\"caf\xc3\xa9 \\xff\" role=left_hand,right_hand\n",
       "[{\"index\":7,\"class\":\"9\",\"serial\":\"\",\"model\":\"caf\xc3\xa9 \xef\xbf\xbd\","
       "\"role\":\"left_hand,right_hand\"}]"},
      {6, 3,
       "\xc2\x9b"
       "2J\xe2\x80\xae"
       "AB\xe2\x80\xa8",
       "\xf0\x9f\x8e\xae \xc3\x9cn\xc3\xaf", false, false,
       "index=6 class=generic_tracker serial=\"\\u009b2J\\u202eAB\\u2028\" "
       "model=\"\xf0\x9f\x8e\xae \xc3\x9cn\xc3\xaf\"\n",
       "[{\"index\":6,\"class\":\"generic_tracker\",\"serial\":\"\\u009b2J\\u202eAB\\u2028\","
       "\"model\":\"\xf0\x9f\x8e\xae \xc3\x9cn\xc3\xaf\",\"role\":null}]"},
      {5, 0, "S", "M", false, false, "index=5 class=invalid serial=\"S\" model=\"M\"\n",
       R"([{"index":5,"class":"invalid","serial":"S","model":"M","role":null}])"},
  };
  for (const TextCase &c : cases) {
    SCOPED_TRACE(c.plain);
    const ListedDevice device{{c.index, c.deviceClass, c.serial, c.model}, c.left, c.right};
    EXPECT_EQ(plainDeviceList({device}), c.plain);
    EXPECT_EQ(jsonDeviceList({device}), std::string(c.json) + "\n");
  }
}

}  // namespace
}  // namespace monitor
