/*
 * Lists the three answers a reachability probe can give.
 */
#pragma once

namespace eng {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

} // namespace eng
