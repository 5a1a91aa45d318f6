// A TCP proxy on 127.0.0.1 in front of a real server, whose connections can
// be frozen: from congelaAtuais() on, what passes through the connections
// open at that moment is held and nothing comes back (a server hung in the
// middle of a statement, a network that swallows the traffic), while
// connections made later pass as before. Linux only, as the tests that use
// it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/mutelistener.h"

namespace margivo::test {

class FreezingProxy {
 public:
  explicit FreezingProxy(int portoDestino) : destino_(portoDestino) {
    porta_ = listenOnLoopback(escuta_);
    if (porta_ != 0) laco_ = std::thread([this] { roda(); });
  }
  ~FreezingProxy() {
    fim_ = true;
    if (laco_.joinable()) laco_.join();
    for (const Par& par : pares_) {
      ::close(par.cliente);
      ::close(par.servidor);
    }
    if (escuta_ >= 0) ::close(escuta_);
  }
  FreezingProxy(const FreezingProxy&) = delete;
  FreezingProxy& operator=(const FreezingProxy&) = delete;

  int port() const { return porta_; }
  // Freezes the connections open now.
  void congelaAtuais() {
    const std::lock_guard lock(mutex_);
    for (Par& par : pares_) par.congelado = true;
  }

 private:
  struct Par {
    int cliente, servidor;
    bool congelado = false;
  };

  static sockaddr_in loopback(int porta) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(porta));
    return addr;
  }

  // Copies what `de` has to `para`; false when `de` closed.
  static bool copia(int de, int para) {
    char buffer[16384];
    const ssize_t n = ::recv(de, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    for (ssize_t feito = 0; feito < n;) {
      const ssize_t m = ::send(para, buffer + feito, size_t(n - feito), MSG_NOSIGNAL);
      if (m <= 0) return false;
      feito += m;
    }
    return true;
  }

  void roda() {
    while (!fim_) {
      std::vector<pollfd> fds{{escuta_, POLLIN, 0}};
      std::vector<Par> pares;
      {
        const std::lock_guard lock(mutex_);
        pares = pares_;
      }
      for (const Par& par : pares) {
        // A frozen connection is never read: what the peers send stays in
        // the kernel's buffers.
        if (par.congelado) continue;
        fds.push_back({par.cliente, POLLIN, 0});
        fds.push_back({par.servidor, POLLIN, 0});
      }
      if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
      if (fds[0].revents & POLLIN) aceita();
      for (std::size_t i = 1; i + 1 < fds.size(); i += 2) {
        bool aberto = true;
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) aberto = copia(fds[i].fd, fds[i + 1].fd);
        if (aberto && (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)))
          aberto = copia(fds[i + 1].fd, fds[i].fd);
        if (!aberto) fecha(fds[i].fd);
      }
    }
  }

  void aceita() {
    const int cliente = ::accept(escuta_, nullptr, nullptr);
    if (cliente < 0) return;
    const int servidor = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = loopback(destino_);
    if (servidor < 0 || ::connect(servidor, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(cliente);
      if (servidor >= 0) ::close(servidor);
      return;
    }
    const std::lock_guard lock(mutex_);
    pares_.push_back({cliente, servidor});
  }

  void fecha(int cliente) {
    const std::lock_guard lock(mutex_);
    for (auto it = pares_.begin(); it != pares_.end(); ++it) {
      if (it->cliente != cliente) continue;
      ::close(it->cliente);
      ::close(it->servidor);
      pares_.erase(it);
      return;
    }
  }

  int destino_;
  int escuta_ = -1;
  int porta_ = 0;
  std::atomic<bool> fim_{false};
  std::mutex mutex_;
  std::vector<Par> pares_;
  std::thread laco_;
};

}  // namespace margivo::test
