// --osc: every frame as one OSC bundle, in one UDP datagram to each target.
#ifndef HALVEX_MONITOR_OSC_SINK_H
#define HALVEX_MONITOR_OSC_SINK_H

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <optional>
#include <string>
#include <vector>

#include "command_line/osc_target.h"
#include "outputs/frame_sink.h"
#include "outputs/osc_bundle.h"

namespace monitor {

// Each target gets a UDP socket of its own, connected to it and non-blocking:
// it accepts datagrams from that target only (nothing listens for anyone
// else), and a send never waits. A frame the socket cannot take is dropped.
// No receiver yet (the refusal a connected socket sees) is normal for UDP and
// not reported; any other failure to send, or to connect (no route yet), is
// reported once per target on stderr, and the run goes on. Under the table,
// which soon draws over that line, it is shown again once the table has gone.
class OscSink : public FrameSink {
 public:
  OscSink(std::vector<OscTarget> targets, OscFrameTime frameTime, bool underTable);
  ~OscSink() override;
  OscSink(const OscSink &) = delete;
  OscSink &operator=(const OscSink &) = delete;

  OutputResult open() override;
  OutputResult frame(const Frame &frame) override;
  OutputResult finish() override;

 private:
  struct Destination {
    OscTarget target;
    std::optional<boost::asio::ip::udp::socket> socket;
    SocketAddress address{};  // the one of target.addresses the socket is for
    bool connected = false;
    std::string failure;  // the line shown for the first failure, else empty
  };
  static void report(Destination &destination, const boost::system::error_code &failure);

  boost::asio::io_context context_;  // the sockets' own; nothing runs in it
  std::vector<Destination> destinations_;
  OscFrameTime frameTime_;
  bool underTable_;
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_OSC_SINK_H
