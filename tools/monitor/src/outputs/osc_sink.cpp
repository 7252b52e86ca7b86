#include "outputs/osc_sink.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>

#include <cstdio>

namespace monitor {

using boost::asio::ip::udp;

OscSink::OscSink(std::vector<OscTarget> targets, OscFrameTime frameTime, bool underTable)
    : frameTime_(frameTime), underTable_(underTable) {
  for (OscTarget &target : targets) {
    destinations_.emplace_back();
    destinations_.back().target = std::move(target);
  }
}

OscSink::~OscSink() = default;

// The first address that connects; failing that, the first one a socket can
// be had for, tried again at every frame (the network may come up later).
OutputResult OscSink::open() {
  for (Destination &destination : destinations_) {
    boost::system::error_code failure;
    for (const SocketAddress &address : destination.target.addresses) {
      udp::socket socket(context_);
      boost::system::error_code status;
      socket.open(address.protocol(), status);
      if (!status) socket.non_blocking(true, status);
      if (status) {
        failure = status;
        continue;
      }
      socket.connect(address, status);
      const bool connected = !status;
      if (connected || !destination.socket) {
        destination.socket.emplace(std::move(socket));
        destination.address = address;
        destination.connected = connected;
      }
      if (connected) break;
    }
    if (!destination.socket) {
      return OutputResult::failure("--osc " + destination.target.text +
                                   ": cannot open a UDP socket for it: " + failure.message());
    }
  }
  return OutputResult::goOn();
}

void OscSink::report(Destination &destination, const boost::system::error_code &failure) {
  if (!destination.failure.empty()) return;
  destination.failure = "halvex-monitor: --osc " + destination.target.text +
                        ": cannot send: " + failure.message() + " (shown once; sending goes on)\n";
  std::fputs(destination.failure.c_str(), stderr);
}

OutputResult OscSink::finish() {
  if (!underTable_) return OutputResult::goOn();
  for (const Destination &destination : destinations_)
    std::fputs(destination.failure.c_str(), stderr);
  return OutputResult::goOn();
}

OutputResult OscSink::frame(const Frame &frame) {
  const std::vector<unsigned char> bundle =
      oscFrameBundle(frame, oscTimeTag(std::chrono::system_clock::now()), frameTime_);
  for (Destination &destination : destinations_) {
    boost::system::error_code status;
    if (!destination.connected) {
      destination.socket->connect(destination.address, status);
      destination.connected = !status;
      if (!destination.connected) {
        report(destination, status);
        continue;
      }
    }
    destination.socket->send(boost::asio::buffer(bundle), 0, status);
    // A refusal is the answer to an earlier datagram that found no receiver
    // (Winsock says "reset" for it).
    const bool noReceiverYet = status == boost::asio::error::connection_refused ||
                               status == boost::asio::error::connection_reset;
    if (status && !noReceiverYet) report(destination, status);
  }
  return OutputResult::goOn();
}

}  // namespace monitor
