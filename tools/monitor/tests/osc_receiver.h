// An OSC receiver for tests: a UDP socket on the loopback interface, its port
// chosen by the system, and every datagram taken apart by liblo.
#ifndef HALVEX_MONITOR_TESTS_OSC_RECEIVER_H
#define HALVEX_MONITOR_TESTS_OSC_RECEIVER_H

#include <lo/lo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace stream_test {

struct OscArgument {
  char type;   // 'i', 'f' or 'd'; anything else is kept with no value
  int32_t i;   // for 'i'
  uint32_t f;  // the bits of an 'f'
  uint64_t d;  // the bits of a 'd'
};

struct OscMessage {
  std::string path;
  std::string types;
  std::vector<OscArgument> arguments;
};

struct OscBundle {
  lo_timetag time;
  std::vector<OscMessage> messages;
};

class OscReceiver {
 public:
  // Binds 127.0.0.1 (AF_INET) or ::1 (AF_INET6) at `port`, 0 for any free one.
  // Check bound() after: a machine may lack IPv6, or the port be taken. liblo's
  // decoder gets a UNIX-domain socket in `directory`, never used for traffic.
  OscReceiver(int family, const std::string &directory, uint16_t port = 0);
  ~OscReceiver();
  OscReceiver(const OscReceiver &) = delete;
  OscReceiver &operator=(const OscReceiver &) = delete;

  bool bound() const { return socket_ >= 0; }
  uint16_t port() const { return port_; }
  // "127.0.0.1:PORT" or "[::1]:PORT", for --osc.
  std::string target() const;

  // Takes what has arrived, waiting up to `milliseconds` for the first datagram.
  void receive(int milliseconds);
  // Takes one datagram's bytes as if they had arrived.
  void take(const std::vector<unsigned char> &datagram);

  std::vector<std::vector<unsigned char>> datagrams;
  std::vector<OscBundle> bundles;  // one per bundle seen, in order
  std::vector<OscMessage> loose;   // messages that came outside any bundle
  int undecodable = 0;             // datagrams liblo refused

 private:
  static int onMessage(const char *path, const char *types, lo_arg **argv, int argc,
                       lo_message message, void *self);
  static int onBundleStart(lo_timetag time, void *self);
  static int onBundleEnd(void *self);

  int family_;
  int socket_ = -1;
  uint16_t port_ = 0;
  lo_server decoder_ = nullptr;  // dispatches the bytes; listens on nothing of its own
  std::string decoderPath_;
  int depth_ = 0;  // of nested bundles
};

}  // namespace stream_test

#endif  // HALVEX_MONITOR_TESTS_OSC_RECEIVER_H
