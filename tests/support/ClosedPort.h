#pragma once

namespace trellis {
namespace test {

// A loopback TCP port that nothing listens on: bound once to let the kernel pick it, then released.
int ClosedPort();

}  // namespace test
}  // namespace trellis
