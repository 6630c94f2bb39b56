#pragma once
// A network namespace of a test's own whose loopback passes through a traffic-shaping queue (tc tbf)
// at a given rate: a slow link between a client and the emulator, both inside it.

#include "NetNamespaces.h"

#include <string>

struct ShapedLink {
  // rate: as tc spells it ("10mbit"). Unavailable() says why no link could be made (skip the test).
  explicit ShapedLink(const char* rate);
  const std::string& Unavailable() const { return unavailable; }

  trellis::test::NetNamespaces ns;
  std::string name;
  std::string unavailable;
};
