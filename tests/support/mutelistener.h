// A port on 127.0.0.1 where the connection is taken (by the kernel, into
// the listen backlog) and nothing is ever said: a server hung, or a
// firewall that swallows the traffic. Linux only, as the tests that use it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace margivo::test {

// A socket listening on a free port of 127.0.0.1, in `fd` (-1 when none
// could be made); returns the port, 0 on failure.
inline int listenOnLoopback(int& fd) {
  fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), size) != 0 ||
      ::listen(fd, 16) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
    return 0;
  return ntohs(addr.sin_port);
}

class MuteListener {
 public:
  MuteListener() : port_(listenOnLoopback(fd_)) {}
  ~MuteListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  MuteListener(const MuteListener&) = delete;
  MuteListener& operator=(const MuteListener&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;  // before port_: the constructor fills it in first
  int port_ = 0;
};

}  // namespace margivo::test
