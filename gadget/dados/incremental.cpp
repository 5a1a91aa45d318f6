#include "gadget/dados/incremental.h"

#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <algorithm>
#include <optional>
#include <vector>

#include "engine/dmrent.h"
#include "framework/base/funcoes.h"
#include "framework/db/database.h"
#include "framework/db/query.h"
#include "gadget/dados/itenspedidos.h"

namespace margivo {

namespace {

// Changed orders above which reading the whole period is the cheaper way:
// re-reading an order costs its own statements (its rows, its closing record,
// its payments, the costs of its products), a millisecond or so, against
// about the time of the order-items query for the whole period.
int limite(int pedidos) { return std::max(200, pedidos / 20); }

QString chaveCanonica(const QStringList& k) {
  QString r;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) r += u'\x1f';
    r += semBrancosFinais(k.value(i));
  }
  return r;
}

// The period the change watch looks at for a reading with `chave`.
TMonitorAlteracoes::Periodo periodoDaChave(const ChaveLeitura& chave) {
  TMonitorAlteracoes::Periodo periodo;
  periodo.Empresa = chave.Empresa;
  periodo.MostraPedidos = chave.MostraPedidos;
  periodo.Data1 = chave.Data1;
  periodo.Data2 = chave.Data2;
  return periodo;
}

}  // namespace

TAtualizacaoIncremental::TAtualizacaoIncremental() = default;
TAtualizacaoIncremental::~TAtualizacaoIncremental() = default;

std::size_t TAtualizacaoIncremental::bytes() const noexcept {
  return valida_ ? memoria_.bytes() + monitor_.bytes() : 0;
}

void TAtualizacaoIncremental::esquece() noexcept {
  limpa();
  base_.reset();
}

void TAtualizacaoIncremental::limpa() noexcept {
  valida_ = false;
  ultimo_ = {};
  contagens_.clear();
  monitor_.esquece();
  try {
    memoria_.inicia();
  } catch (...) {
  }
}

bool TAtualizacaoIncremental::podeServir(const Chave& chave) const {
  return valida_ && memoria_.usavel() && monitor_.temBase() && chave == chave_ &&
         !idade_.hasExpired(validadeMs_) && !leituraCompleta_;
}

bool TAtualizacaoIncremental::preparaRegistro(const PedidoLeitura& pedido) {
  const ChaveLeitura& chave = pedido.chave;
  base_.reset();
  base_.emplace(chave.banco, chave.usuario, pedido.senha, periodoDaChave(chave),
                tabelasContadasAParte());
  if (base_->iniciada()) return true;
  // Without a base to compare with, the memory could not serve.
  esquece();
  return false;
}

void TAtualizacaoIncremental::aoAbrirItens() {
  // The base is read from here on, on its snapshot taken first: beside the
  // items query's sort, which leaves a processor idle, rather than beside
  // the period's look-ups, which keep both busy.
  if (base_) base_->le();
}

void TAtualizacaoIncremental::iniciaRegistro(TdmRentabilidade& dm, bool figurasCompletas) {
  limpa();
  memoria_.inicia(figurasCompletas);
  dm.registraContribuicao(&contribuicao_);
  // The record counts per order the period's look-ups find.
  dm.contaRegistrosDoPeriodo([this](const TContagensDoPedido& c) {
    const quint64 pedido =
        TMonitorAlteracoes::hashDaChave({c.CODEMPRESA, c.TIPOPEDIDO, c.CODPEDIDO});
    if (c.linhas > 0)
      contagens_[QStringLiteral("PEDIDOI")].emplace_back(pedido,
                                                         static_cast<std::uint32_t>(c.linhas));
    if (c.fechamentos > 0) {
      contagens_[QStringLiteral("ENCEFAT")].emplace_back(pedido,
                                                         static_cast<std::uint32_t>(c.fechamentos));
    }
    if (c.cheques.value_or(0) > 0) {
      contagens_[QStringLiteral("PRETERC")].emplace_back(
          TMonitorAlteracoes::hashDaChave({c.empresaDosCheques, c.documento}),
          static_cast<std::uint32_t>(*c.cheques));
    }
  });
}

QSet<QString> TAtualizacaoIncremental::tabelasContadasAParte() {
  return {QStringLiteral("PEDIDOI"), QStringLiteral("ENCEFAT"), QStringLiteral("PRETERC")};
}

void TAtualizacaoIncremental::concluiRegistro(const ChaveLeitura& chave, const FigurasItem& figuras,
                                              const ResultadoAtualizacao& resultado) {
  valida_ = false;
  leituraCompleta_ = false;
  if (!memoria_.conclui()) {
    motivo_ = QStringLiteral("linhas fora da ordem esperada");
    esquece();
    return;
  }
  try {
    if (!base_) throw std::logic_error("sem leitura da base");
    monitor_.defineBase(*base_, std::move(contagens_));
    contagens_.clear();
    base_.reset();
  } catch (const std::exception&) {
    motivo_ = QStringLiteral("sem leitura do estado do banco");
    esquece();
    return;
  }
  ultimo_ = {memoria_.temPercentuaisDoItem(), resultado.totais,       figuras, resultado.rows,
             resultado.chamadasProduto,       resultado.chamadasFrete};
  chave_ = chave;
  idade_.start();
  valida_ = true;
}

bool TAtualizacaoIncremental::compensa(const Chave& chave) const {
  if (!(chave == chaveCusto_) || msCompleta_ < 0 || msIncremental_ < 0) return true;
  return msIncremental_ <= custoDesprezivelMs_ || msIncremental_ <= 2 * msCompleta_;
}

void TAtualizacaoIncremental::registraCusto(const Chave& chave, bool incremental, qint64 ms) {
  if (!(chave == chaveCusto_)) {
    chaveCusto_ = chave;
    msCompleta_ = msIncremental_ = -1;
  }
  (incremental ? msIncremental_ : msCompleta_) = ms;
}

bool TAtualizacaoIncremental::le(const PedidoLeitura& pedido, FigurasItem& figuras,
                                 ResultadoAtualizacao& resultado) {
  if (leituraCompleta_.exchange(false)) {
    motivo_ = QStringLiteral("configurações salvas");
    esquece();
    return false;
  }
  if (!podeServir(pedido.chave)) {
    motivo_ = QStringLiteral("sem memória para estas configurações e este dia");
    return false;
  }
  const auto& progresso = pedido.opcoes.progresso;
  if (progresso) progresso(0, 0);
  ReadScope leitura(pedido.banco);
  // Worked on apart: nothing is written unless the memory serves.
  FigurasItem f = figuras;
  ResultadoAtualizacao r;
  bool serviu = false;
  try {
    serviu = atualiza(pedido, f, r);
  } catch (const std::exception&) {
    esquece();
  }
  if (!serviu) return false;
  leitura.end();
  figuras = f;
  resultado.rows = r.rows;
  resultado.chamadasProduto = r.chamadasProduto;
  resultado.chamadasFrete = r.chamadasFrete;
  resultado.totais = r.totais;
  resultado.itens = std::move(r.itens);
  resultado.incremental = true;
  if (progresso) progresso(2 * resultado.rows, 2 * resultado.rows);
  return true;
}

bool TAtualizacaoIncremental::atualiza(const PedidoLeitura& pedido, FigurasItem& figuras,
                                       ResultadoAtualizacao& resultado) {
  const Chave& chave = pedido.chave;
  TMonitorAlteracoes::Periodo periodo = periodoDaChave(chave);
  periodo.tipoCusto = TMonitorAlteracoes::leTipoCusto(pedido.banco);
  const TMonitorAlteracoes::Comparacao alteracoes =
      monitor_.compara(pedido.banco, periodo, memoria_);
  const auto completa = [this](const QString& motivo) {
    motivo_ = motivo;
    esquece();
    return false;
  };
  if (alteracoes.completa) return completa(alteracoes.motivo);
  if (alteracoes.alterados() > limite(memoria_.pedidosVivos()))
    return completa(QStringLiteral("%1 pedidos alterados").arg(alteracoes.alterados()));

  // The orders to read again: the memory's changed ones, by their own key,
  // and the keys of changed records that name no order of the memory (new
  // orders, or orders the period may select now).
  std::vector<std::uint32_t> daMemoria = alteracoes.pedidosDaMemoria;
  std::vector<QStringList> novos;
  separaAlterados(alteracoes.pedidos, daMemoria, novos);

  if (!daMemoria.empty() || !novos.empty()) {
    TdmRentabilidade dm;
    dm.AdicionaGadget(pedido.contexto());
    dm.AssociaConexoes();
    dm.usaCacheDeConsultas(true);
    dm.registraContribuicao(&contribuicao_);
    substitui(pedido, dm, std::move(daMemoria), std::move(novos));
    // The refresh is left with the last call's figures: that call keeps them
    // all once its order is read again.
    if (const auto ultimo = memoria_.pedidoDaUltimaChamadaIncompleta())
      substitui(pedido, dm, {*ultimo}, {});
    ultimo_.valido = false;
  }

  if (ultimo_.valido && !chave.guardarItens) {
    // Nothing changed: the figures of the refresh before.
    resultado.totais = ultimo_.totais;
    figuras = ultimo_.figuras;
    resultado.rows = ultimo_.linhas;
    resultado.chamadasProduto = ultimo_.chamadasProduto;
    resultado.chamadasFrete = ultimo_.chamadasFrete;
  } else {
    memoria_.reaplica(resultado.totais, figuras, resultado.rows, resultado.chamadasProduto,
                      resultado.chamadasFrete, chave.guardarItens ? &resultado.itens : nullptr);
    ultimo_ = {memoria_.temPercentuaisDoItem(), resultado.totais,       figuras, resultado.rows,
               resultado.chamadasProduto,       resultado.chamadasFrete};
  }
  monitor_.avanca();
  motivo_.clear();
  return true;
}

void TAtualizacaoIncremental::separaAlterados(const std::vector<QStringList>& alterados,
                                              std::vector<std::uint32_t>& daMemoria,
                                              std::vector<QStringList>& novos) const {
  if (alterados.empty()) return;
  // Each changed key once, as the database compares it, found among the
  // memory's living orders (the last of two alike) by its CODPEDIDO's hash:
  // the few keys are looked for, the orders' texts are not copied.
  const auto& pedidos = memoria_.pedidos();
  QSet<QString> vistos;
  std::vector<const QStringList*> chaves;
  QMultiHash<size_t, std::size_t> porCodigo;
  for (const QStringList& k : alterados) {
    const QString canonica = chaveCanonica(k);
    if (vistos.contains(canonica)) continue;
    vistos.insert(canonica);
    porCodigo.insert(qHash(semBrancosFinais(k.value(2))), chaves.size());
    chaves.push_back(&k);
  }
  std::vector<std::optional<std::uint32_t>> achados(chaves.size());
  for (std::uint32_t i = 0; i < pedidos.size(); ++i) {
    const auto& p = pedidos[i];
    if (!p.vivo) continue;
    const QStringView codigo = semBrancosFinais(memoria_.vista(p.CODPEDIDO));
    const size_t h = qHash(codigo);
    for (auto it = porCodigo.constFind(h); it != porCodigo.cend() && it.key() == h; ++it) {
      const QStringList& k = *chaves[*it];
      if (codigo == semBrancosFinais(k.value(2)) &&
          semBrancosFinais(memoria_.vista(p.TIPOPEDIDO)) == semBrancosFinais(k.value(1)) &&
          semBrancosFinais(memoria_.vista(p.CODEMPRESA)) == semBrancosFinais(k.value(0)))
        achados[*it] = i;
    }
  }
  for (std::size_t j = 0; j < chaves.size(); ++j) {
    if (achados[j])
      daMemoria.push_back(*achados[j]);
    else
      novos.push_back(*chaves[j]);
  }
}

void TAtualizacaoIncremental::substitui(const PedidoLeitura& pedido, TdmRentabilidade& dm,
                                        std::vector<std::uint32_t> velhos,
                                        std::vector<QStringList> aLer) {
  const Chave& chave = pedido.chave;
  const EntradaCalculo produto = pedido.entrada(QStringLiteral("Produto"));
  const EntradaCalculo frete = pedido.entrada(QStringLiteral("Frete"));
  Query qry(&pedido.banco);
  const auto le = [&](const QStringList& k) {
    ConsultaItensDoPedido(qry, chave.Empresa, chave.MostraPedidos, chave.Data1, chave.Data2, k);
  };
  const auto chaveDe = [&](std::uint32_t i) {
    const auto& p = memoria_.pedidos()[i];
    return QStringList{memoria_.texto(p.CODEMPRESA), memoria_.texto(p.TIPOPEDIDO),
                       memoria_.texto(p.CODPEDIDO)};
  };
  // The call's own figures and totals: what it did is what contribuicao_
  // records.
  const auto calcula = [&](const EntradaCalculo& entrada) {
    FigurasItem f;
    TotaisRentabilidade t;
    dm.calcula(entrada, qry, qry, f, t);
  };
  std::sort(velhos.begin(), velhos.end());
  velhos.erase(std::unique(velhos.begin(), velhos.end()), velhos.end());
  std::vector<QStringList> chaves;
  for (const std::uint32_t i : velhos) chaves.push_back(chaveDe(i));
  chaves.insert(chaves.end(), aLer.begin(), aLer.end());
  memoria_.removePedidos(velhos);
  for (const QStringList& k : chaves) {
    le(k);
    for (qry.first(); !qry.eof(); qry.next()) {
      calcula(produto);
      memoria_.registraProduto(qry, contribuicao_);
    }
  }
  memoria_.concluiSubstituicao();
  // The freight at the first row met of each CODPEDIDO touched.
  for (const std::uint32_t i : memoria_.fretesACalcular()) {
    le(chaveDe(i));
    if (qry.isEmpty()) throw TOrdemDesconhecida();
    calcula(frete);
    memoria_.registraFrete(qry, contribuicao_);
  }
  if (!memoria_.usavel()) throw TOrdemDesconhecida();
}

}  // namespace margivo
