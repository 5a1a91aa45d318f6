#include "gadget/dados/ciclo.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/dmrent.h"
#include "framework/db/database.h"
#include "framework/sessao/conexao.h"
#include "gadget/dados/atualizacao.h"
#include "gadget/dados/incremental.h"

namespace margivo {
namespace {

// Whether an error of a refresh came from the database, so the connection
// may be gone.
bool ErroDoBanco(std::exception_ptr erro) {
  try {
    std::rethrow_exception(erro);
  } catch (const DatabaseError&) {
    return true;
  } catch (const CalculationError& e) {
    return e.kind() == CalculationError::Kind::Database;
  } catch (...) {
  }
  return false;
}

// Ends the connection of a refresh that goes kSemRespostaSegundos without a
// sign of progress. Its own thread waits for the signs (marca) or the end
// of the refresh.
class VigiaDeResposta {
 public:
  VigiaDeResposta(TConexao& conexao, std::chrono::milliseconds limite)
      : ultimo_(std::chrono::steady_clock::now()), vigia_([this, &conexao, limite] {
          std::unique_lock lock(mutex_);
          while (!fim_) {
            const auto prazo = ultimo_ + limite;
            if (std::chrono::steady_clock::now() >= prazo) {
              // The blocked call returns with an error once its connection
              // is gone.
              esgotado_ = true;
              conexao.interrupt(true);
              return;
            }
            mudou_.wait_until(lock, prazo);
          }
        }) {}
  ~VigiaDeResposta() {
    {
      const std::lock_guard lock(mutex_);
      fim_ = true;
    }
    mudou_.notify_all();
    vigia_.join();
  }
  VigiaDeResposta(const VigiaDeResposta&) = delete;
  VigiaDeResposta& operator=(const VigiaDeResposta&) = delete;

  void marca() {
    const std::lock_guard lock(mutex_);
    ultimo_ = std::chrono::steady_clock::now();
  }
  bool esgotado() {
    const std::lock_guard lock(mutex_);
    return esgotado_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable mudou_;
  std::chrono::steady_clock::time_point ultimo_;
  bool fim_ = false;
  bool esgotado_ = false;
  std::thread vigia_;
};

}  // namespace

TCicloAtualizacao::TCicloAtualizacao(TConexao& conexao)
    : conexao_(conexao), memoria_(std::make_shared<TAtualizacaoIncremental>()) {}

TCicloAtualizacao::~TCicloAtualizacao() = default;

void TCicloAtualizacao::atualiza(TConfig& config, const QDate& hoje,
                                 ResultadoAtualizacao& resultado, const OpcoesAtualizacao& opcoes) {
  if (reconectar_.exchange(false)) conexao_.desconectarBanco();
  TAtualizacaoRentabilidade dados(conexao_, config);
  dados.setHoje(hoje);
  dados.setMemoria(memoria_);
  // A local file has no network to wait on.
  std::optional<VigiaDeResposta> vigia;
  OpcoesAtualizacao comVigia = opcoes;
  if (!conexao_.local()) {
    vigia.emplace(conexao_, limite_);
    comVigia.progresso = [&vigia, &opcoes](int feitas, int total) {
      vigia->marca();
      if (opcoes.progresso) opcoes.progresso(feitas, total);
    };
  }
  try {
    dados.IniciarGadget(resultado, comVigia);
  } catch (...) {
    reconectar_ = ErroDoBanco(std::current_exception());
    if (!vigia || !vigia->esgotado()) throw;
    // The failure is the silence, not what the ended connection said.
    reconectar_ = true;
    DatabaseError::Facts fatos;
    QString motivo;
    try {
      throw;
    } catch (const DatabaseError& erro) {
      fatos = erro.facts();
      motivo = erro.message();
    } catch (const std::exception& erro) {
      motivo = QString::fromUtf8(erro.what());
    } catch (...) {
    }
    fatos.check = DatabaseError::Check::NoAnswer;
    fatos.attaching = false;
    fatos.length = std::chrono::duration_cast<std::chrono::seconds>(limite_).count();
    throw DatabaseError(QStringLiteral("no answer from the server in %1 s; the connection was "
                                       "ended: %2")
                            .arg(fatos.length)
                            .arg(motivo),
                        DatabaseError::Kind::Failure, std::move(fatos));
  }
}

}  // namespace margivo
