#pragma once
// Network namespaces of a test's own, for anything that broadcasts. They live as long as the object
// (the destructor deletes them, also when the test failed); their names carry the process id, so
// parallel test runs do not meet, and namespaces left behind by a killed run are removed first.
//
//   trellis::test::NetNamespaces ns("disc");
//   const std::string s = ns.Add("s"), c = ns.Add("c");
//   ns.Link(s, "10.1.0.1/8", c, "10.1.2.3/8");
//   ns.Ip(c, "route add default via 10.1.0.1");
//   ASSERT_TRUE(ns.Ok()) << ns.Error();
//   trellis::test::RunInNamespace(c, [&] { ... sockets here live in c ... });

#include <functional>
#include <string>
#include <vector>

namespace trellis {
namespace test {

// Why this process cannot create namespaces (it is not root), or empty. As root a test must run:
// a failing `ip` then fails it through Ok() instead of skipping it.
std::string NamespacesUnavailable();

class NetNamespaces {
 public:
  explicit NetNamespaces(const std::string& tag);
  ~NetNamespaces();
  NetNamespaces(const NetNamespaces&) = delete;
  NetNamespaces& operator=(const NetNamespaces&) = delete;

  // Creates a namespace with its loopback up; returns its full name.
  std::string Add(const std::string& shortName);
  // Joins two namespaces by a veth pair, each end up with its address (CIDR notation).
  void Link(const std::string& a, const std::string& aCidr, const std::string& b, const std::string& bCidr);
  // A bridge "br0" in the hub namespace, and namespaces attached to it by veth pairs (the namespace's
  // end up with its address): one segment that any number of namespaces share.
  void Bridge(const std::string& hub);
  void Attach(const std::string& hub, const std::string& ns, const std::string& cidr);
  // Adds an interface that is up with its address and leads nowhere (a veth pair whose other end
  // stays down: the kernel here may lack the dummy driver).
  void Stub(const std::string& ns, const std::string& cidr);
  // `ip -n NS ARGS`.
  void Ip(const std::string& ns, const std::string& args);

  // False once any step failed; Error() names the first failed command.
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

 private:
  void Run(const std::string& command);
  std::string NextDevice();

  std::string prefix_;
  std::vector<std::string> names_;
  std::string error_;
  int devices_ = 0;
};

// Runs fn on a thread that has joined the namespace and waits for it. False (fn not run) when the
// namespace cannot be joined. Sockets opened inside stay in that namespace after fn returns.
bool RunInNamespace(const std::string& name, const std::function<void()>& fn);

// Runs a command line through `ip netns exec NAME` and returns its standard output; the exit status
// goes to *status when given (-1 when it could not be run).
std::string RunCommandIn(const std::string& name, const std::string& command, int* status = nullptr);

}  // namespace test
}  // namespace trellis
