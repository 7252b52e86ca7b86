#include "osc_sink.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace monitor {
namespace {

bool connectTo(int socket, const SocketAddress &address) {
  return connect(socket, reinterpret_cast<const sockaddr *>(&address.address), address.length) == 0;
}

}  // namespace

OscSink::OscSink(std::vector<OscTarget> targets, OscFrameTime frameTime, bool underTable)
    : frameTime_(frameTime), underTable_(underTable) {
  for (OscTarget &target : targets) {
    destinations_.emplace_back();
    destinations_.back().target = std::move(target);
  }
}

OscSink::~OscSink() {
  for (const Destination &destination : destinations_) {
    if (destination.socket >= 0) close(destination.socket);
  }
}

// The first address that connects; failing that, the first one a socket can
// be had for, tried again at every frame (the network may come up later).
bool OscSink::open(std::string &error) {
  for (Destination &destination : destinations_) {
    int failure = 0;
    for (const SocketAddress &address : destination.target.addresses) {
      const int fd =
          socket(address.address.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
      if (fd < 0) {
        failure = errno;
        continue;
      }
      const bool connected = connectTo(fd, address);
      if (connected || destination.socket < 0) {
        if (destination.socket >= 0) close(destination.socket);
        destination.socket = fd;
        destination.address = address;
        destination.connected = connected;
      } else {
        close(fd);
      }
      if (connected) break;
    }
    if (destination.socket < 0) {
      error = "--osc " + destination.target.text +
              ": cannot open a UDP socket for it: " + std::strerror(failure);
      return false;
    }
  }
  return true;
}

void OscSink::report(Destination &destination, int failure) {
  if (!destination.failure.empty()) return;
  destination.failure = "halvex-monitor: --osc " + destination.target.text +
                        ": cannot send: " + std::strerror(failure) +
                        " (shown once; sending goes on)\n";
  std::fputs(destination.failure.c_str(), stderr);
}

bool OscSink::finish(std::string &) {
  if (!underTable_) return true;
  for (const Destination &destination : destinations_)
    std::fputs(destination.failure.c_str(), stderr);
  return true;
}

bool OscSink::frame(const Frame &frame, std::string &) {
  lo_timetag now;
  lo_timetag_now(&now);
  const std::vector<unsigned char> bundle = oscFrameBundle(frame, now, frameTime_);
  for (Destination &destination : destinations_) {
    if (!destination.connected) {
      destination.connected = connectTo(destination.socket, destination.address);
      if (!destination.connected) {
        report(destination, errno);
        continue;
      }
    }
    const ssize_t sent =
        send(destination.socket, bundle.data(), bundle.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    // A refusal is the answer to an earlier datagram that found no receiver.
    if (sent < 0 && errno != ECONNREFUSED) report(destination, errno);
  }
  return true;
}

}  // namespace monitor
