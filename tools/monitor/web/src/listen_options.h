// The one socket option that differs between systems: a listening port that
// no second program can bind while this one holds it. On POSIX systems
// SO_REUSEADDR only lets a restarted monitor bind at once despite connections
// of the last one still closing; Windows' SO_REUSEADDR would let another
// program take the port, so there it is SO_EXCLUSIVEADDRUSE.
#ifndef HALVEX_MONITOR_WEB_LISTEN_OPTIONS_H
#define HALVEX_MONITOR_WEB_LISTEN_OPTIONS_H

#include <boost/asio/ip/tcp.hpp>

namespace monitor {

void holdPortAlone(boost::asio::ip::tcp::acceptor &acceptor, boost::system::error_code &error);

}  // namespace monitor

#endif  // HALVEX_MONITOR_WEB_LISTEN_OPTIONS_H
