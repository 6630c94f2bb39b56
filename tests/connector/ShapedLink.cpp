#include "ShapedLink.h"

ShapedLink::ShapedLink(const char* rate) : ns("slow") {
  unavailable = trellis::test::NamespacesUnavailable();
  if (!unavailable.empty()) return;
  name = ns.Add("s");
  // A frame larger than the bucket would never pass: loopback gets an Ethernet-sized MTU.
  ns.Ip(name, "link set lo mtu 1500");
  ns.Ip(name, "link set lo up");
  if (!ns.Ok()) {
    unavailable = "no network namespace: " + ns.Error();
    return;
  }
  int status = -1;
  const std::string out = trellis::test::RunCommandIn(
      name, std::string("tc qdisc add dev lo root tbf rate ") + rate + " burst 64kb latency 200ms 2>&1", &status);
  if (status != 0) unavailable = "no traffic shaping (tc tbf, module sch_tbf): " + out;
}
