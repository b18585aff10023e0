// A held port: no other process may bind it meanwhile, and the program it is held for can bind
// and listen on it the way a torrent session does, on every address with SO_REUSEADDR.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "testing/child_process.h"

namespace {

int bound_socket(std::uint16_t port, std::uint32_t address, bool reuse) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  if (reuse) (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  at.sin_addr.s_addr = htonl(address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(HeldPort, OthersCannotTakeItWhileTheProgramItIsHeldForListensOnIt) {
  const fixture::HeldPort held;
  ASSERT_GT(held.port(), 0);
  for (const std::uint32_t address : {INADDR_ANY, INADDR_LOOPBACK}) {
    const int other = bound_socket(held.port(), address, false);
    EXPECT_EQ(other, -1) << "another process took port " << held.port();
    if (other >= 0) ::close(other);
  }
  const int program = bound_socket(held.port(), INADDR_ANY, true);
  ASSERT_GE(program, 0) << "errno " << errno;
  ASSERT_EQ(::listen(program, 4), 0);
  EXPECT_TRUE(fixture::loopback_accepts(held.port()));
  ::close(program);
}

}  // namespace
