#include "listen_options.h"

#include <boost/asio/detail/socket_option.hpp>

namespace monitor {

void holdPortAlone(boost::asio::ip::tcp::acceptor &acceptor, boost::system::error_code &error) {
#if defined(_WIN32)
  using Exclusive = boost::asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
  acceptor.set_option(Exclusive(true), error);
#else
  acceptor.set_option(boost::asio::socket_base::reuse_address(true), error);
#endif
}

}  // namespace monitor
