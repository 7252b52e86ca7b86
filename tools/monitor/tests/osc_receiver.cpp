#include "osc_receiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace stream_test {

OscReceiver::OscReceiver(int family, const std::string &directory, uint16_t port)
    : family_(family) {
  sockaddr_storage address{};
  socklen_t length = 0;
  if (family == AF_INET) {
    auto *v4 = reinterpret_cast<sockaddr_in *>(&address);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof *v4;
  } else {
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&address);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    v6->sin6_addr = in6addr_loopback;
    length = sizeof *v6;
  }
  socket_ = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (socket_ < 0) return;
  if (bind(socket_, reinterpret_cast<const sockaddr *>(&address), length) != 0 ||
      getsockname(socket_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
    close(socket_);
    socket_ = -1;
    return;
  }
  port_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in *>(&address)->sin_port
                                  : reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port);

  decoderPath_ = directory + "/osc-decoder-" + std::to_string(family) + "-" + std::to_string(port_);
  decoder_ = lo_server_new_with_proto(decoderPath_.c_str(), LO_UNIX, nullptr);
  if (decoder_ == nullptr) {
    close(socket_);
    socket_ = -1;
    return;
  }
  lo_server_add_method(decoder_, nullptr, nullptr, onMessage, this);
  lo_server_add_bundle_handlers(decoder_, onBundleStart, onBundleEnd, this);
}

OscReceiver::~OscReceiver() {
  if (decoder_ != nullptr) lo_server_free(decoder_);
  if (socket_ >= 0) close(socket_);
}

std::string OscReceiver::target() const {
  const std::string port = std::to_string(port_);
  return family_ == AF_INET ? "127.0.0.1:" + port : "[::1]:" + port;
}

void OscReceiver::receive(int milliseconds) {
  pollfd ready{socket_, POLLIN, 0};
  if (socket_ < 0 || poll(&ready, 1, milliseconds) <= 0) return;
  unsigned char buffer[65536];
  for (;;) {
    const ssize_t size = recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (size < 0) return;
    take(std::vector<unsigned char>(buffer, buffer + size));
  }
}

void OscReceiver::take(const std::vector<unsigned char> &datagram) {
  datagrams.push_back(datagram);
  // liblo's decoder takes its bytes as mutable: it gets a copy, so the
  // datagram kept is the one received.
  std::vector<unsigned char> bytes = datagram;
  if (decoder_ == nullptr || lo_server_dispatch_data(decoder_, bytes.data(), bytes.size()) < 0) {
    ++undecodable;
  }
}

int OscReceiver::onMessage(const char *path, const char *types, lo_arg **argv, int argc, lo_message,
                           void *self) {
  auto &receiver = *static_cast<OscReceiver *>(self);
  OscMessage message{path, types, {}};
  for (int k = 0; k < argc; ++k) {
    // liblo's arguments are aligned to 4 bytes only, less than its lo_arg union
    // asks for: their bytes are copied out, never read through a member.
    const void *bytes = argv[k];
    OscArgument argument{types[k], 0, 0, 0};
    if (types[k] == 'i') std::memcpy(&argument.i, bytes, sizeof argument.i);
    if (types[k] == 'f') std::memcpy(&argument.f, bytes, sizeof argument.f);
    if (types[k] == 'd') std::memcpy(&argument.d, bytes, sizeof argument.d);
    message.arguments.push_back(argument);
  }
  if (receiver.depth_ > 0) {
    receiver.bundles.back().messages.push_back(std::move(message));
  } else {
    receiver.loose.push_back(std::move(message));
  }
  return 0;
}

int OscReceiver::onBundleStart(lo_timetag time, void *self) {
  auto &receiver = *static_cast<OscReceiver *>(self);
  if (receiver.depth_++ == 0) receiver.bundles.push_back(OscBundle{time, {}});
  return 0;
}

int OscReceiver::onBundleEnd(void *self) {
  --static_cast<OscReceiver *>(self)->depth_;
  return 0;
}

}  // namespace stream_test
