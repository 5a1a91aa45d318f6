#include "gadget/dados/ciclo.h"

#include <exception>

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
  try {
    dados.IniciarGadget(resultado, opcoes);
  } catch (...) {
    reconectar_ = ErroDoBanco(std::current_exception());
    throw;
  }
}

}  // namespace margivo
