// The base the next comparison compares with, read on an attachment and a
// thread of its own beside the refresh that reads the whole period.
#include <QScopeGuard>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "framework/db/database.h"
#include "gadget/dados/alteracoes_p.h"

namespace margivo {

using namespace monitor;

struct TMonitorAlteracoes::LeituraParalela::Dados {
  QSet<QString> contadasAParte;
  std::promise<bool> iniciada;
  std::future<bool> inicio = iniciada.get_future();
  std::promise<std::unique_ptr<Estado>> resultado;
  std::future<std::unique_ptr<Estado>> fim = resultado.get_future();
  // Whether to read, once the snapshot has started: le() or the end.
  std::promise<bool> vez;
  std::future<bool> leitura = vez.get_future();
  std::once_flag decidida;
  // The thread's attachment while it is attached, for abandona().
  std::mutex emUso;
  Database* banco = nullptr;
  std::thread thread;
};

TMonitorAlteracoes::LeituraParalela::LeituraParalela(QString nome, QString usuario, QString senha,
                                                     Periodo periodo, QSet<QString> contadasAParte)
    : d_(std::make_unique<Dados>()) {
  Dados& d = *d_;
  d.contadasAParte = std::move(contadasAParte);
  d.thread = std::thread([&d, nome = std::move(nome), usuario = std::move(usuario),
                          senha = std::move(senha), periodo = std::move(periodo)]() mutable {
    bool avisado = false;
    try {
      Database banco;
      banco.attach(nome, usuario, senha);
      {
        std::lock_guard trava(d.emUso);
        d.banco = &banco;
      }
      // Before the attachment goes: no cancel() reaches it from here on.
      const auto solta = qScopeGuard([&d] {
        std::lock_guard trava(d.emUso);
        d.banco = nullptr;
      });
      {
        ReadScope leitura(banco);
        d.iniciada.set_value(true);
        avisado = true;
        std::unique_ptr<Estado> base;
        if (d.leitura.get()) {
          periodo.tipoCusto = leTipoCusto(banco);
          base = leEstado(banco, periodo, d.contadasAParte);
        }
        leitura.end();
        d.resultado.set_value(std::move(base));
      }
    } catch (...) {
      if (!avisado) d.iniciada.set_value(false);
      d.resultado.set_exception(std::current_exception());
    }
  });
}

TMonitorAlteracoes::LeituraParalela::~LeituraParalela() { abandona(); }

void TMonitorAlteracoes::LeituraParalela::abandona() noexcept {
  Dados& d = *d_;
  // Never asked to read: nothing is read.
  std::call_once(d.decidida, [&d] { d.vez.set_value(false); });
  if (!d.thread.joinable()) return;
  // A cancel() between two statements stops nothing: it is repeated until
  // the thread has ended, by the cancellation or by reading to the end.
  do {
    std::lock_guard trava(d.emUso);
    if (d.banco) d.banco->cancel();
  } while (d.fim.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready);
  d.thread.join();
}

void TMonitorAlteracoes::LeituraParalela::le() {
  std::call_once(d_->decidida, [this] { d_->vez.set_value(true); });
}

bool TMonitorAlteracoes::LeituraParalela::iniciada() { return d_->inicio.get(); }

void TMonitorAlteracoes::defineBase(LeituraParalela& leitura,
                                    std::map<QString, Contagens> contagens) {
  esquece();
  leitura.le();
  if (leitura.d_->thread.joinable()) leitura.d_->thread.join();
  std::unique_ptr<Estado> base = leitura.d_->fim.get();
  // Abandoned before it was asked to read: it read nothing.
  if (!base) throw DatabaseError(QStringLiteral("leitura da base abandonada antes de começar"));
  for (auto& [nome, lista] : contagens) {
    juntaContagens(lista);
    base->tabelas[nome].contagens = std::move(lista);
  }
  base_ = std::move(base);
}

}  // namespace margivo
