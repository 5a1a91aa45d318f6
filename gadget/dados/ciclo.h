// Refreshes one after another on one connection, as the panel's timer and
// the report tool's --refreshes make them. Both go through this one loop so
// that they cannot drift apart: one memory carries the incremental refresh
// from each refresh to the next, and a refresh that failed on the database
// lets the connection go, so that the next one attaches anew (a server
// restarted, a network cut; in local mode every refresh attaches anyway).
// Through a server, a refresh that sees no progress for a bounded time has
// its connection ended and fails saying the server stopped answering.
#pragma once

#include <QDate>
#include <atomic>
#include <chrono>
#include <memory>

#include "gadget/dados/resultado.h"

namespace margivo {

class TAtualizacaoIncremental;
class TConexao;
class TConfig;

class TCicloAtualizacao final {
 public:
  // How long a refresh through a server may go without a sign of progress
  // (a row read, a step begun) before its connection is ended: a server
  // that stops answering in the middle of a statement or a fetch would
  // otherwise hold the refresh for as long as the network keeps the
  // connection open. A healthy server's slowest wait before the first row
  // (the order-items query of a year) is a few seconds.
  static constexpr int kSemRespostaSegundos = 120;

  // REQUIRES: conexao outlives this object.
  explicit TCicloAtualizacao(TConexao& conexao);
  ~TCicloAtualizacao();
  TCicloAtualizacao(const TCicloAtualizacao&) = delete;
  TCicloAtualizacao& operator=(const TCicloAtualizacao&) = delete;

  // One refresh of `config`'s figures into `resultado`
  // (TAtualizacaoRentabilidade::IniciarGadget, which says what it throws),
  // counting from `hoje` (invalid: the system date). When the refresh before
  // failed on the database, the connection is let go first. A failure is
  // thrown as it came.
  // REQUIRES: two refreshes of one cycle never run at the same time.
  void atualiza(TConfig& config, const QDate& hoje, ResultadoAtualizacao& resultado,
                const OpcoesAtualizacao& opcoes = {});

  // Tests: another bound than kSemRespostaSegundos.
  void setLimiteSemResposta(std::chrono::milliseconds limite) { limite_ = limite; }

  // Whether the next refresh lets the connection go before it starts.
  bool reconecta() const noexcept { return reconectar_; }
  // The memory handed from refresh to refresh; never null.
  TAtualizacaoIncremental& memoria() const noexcept { return *memoria_; }

 private:
  TConexao& conexao_;
  std::shared_ptr<TAtualizacaoIncremental> memoria_;
  std::atomic<bool> reconectar_{false};
  std::chrono::milliseconds limite_{std::chrono::seconds(kSemRespostaSegundos)};
};

}  // namespace margivo
