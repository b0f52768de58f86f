#pragma once
#include "engine/app/NetworkReachability.h"
#include <functional>
#include <string_view>

namespace eng {

// Asks the system whether the internet may be reachable now, as the
// application's reachability probe. Desktop: some interface other than
// loopback is up and carries a default route (IPv4 or IPv6), read from
// /proc/net and /sys/class/net; a mobile broadband interface (wwan*) counts
// as carrier data. Web: navigator.onLine, kept current by its online and
// offline events. Neither proves that a server answers; both say "no" when
// there is surely no way out.
class SystemReachability {
public:
    static NetworkReachability Probe();

    // The desktop rule over the texts of /proc/net/route and
    // /proc/net/ipv6_route, with interfaceUp telling whether an interface is
    // switched on with its link up.
    static NetworkReachability FromRoutes(std::string_view ipv4Routes, std::string_view ipv6Routes,
                                          const std::function<bool(std::string_view)>& interfaceUp);
};

} // namespace eng
