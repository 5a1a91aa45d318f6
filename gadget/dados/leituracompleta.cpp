#include "gadget/dados/leituracompleta.h"

#include <QElapsedTimer>
#include <optional>

#include "engine/dmrent.h"
#include "framework/db/database.h"
#include "gadget/dados/itenspedidos.h"
#include "gadget/dados/selecaopedidos.h"

namespace margivo {

bool TLeituraCompleta::le(const PedidoLeitura& pedido, FigurasItem& figuras,
                          ResultadoAtualizacao& resultado) {
  const ChaveLeitura& chave = pedido.chave;
  const OpcoesAtualizacao& opcoes = pedido.opcoes;
  Database& banco = pedido.banco;
  QElapsedTimer custo;
  custo.start();
  // A recorder may start work of its own before the snapshot (the base of
  // the next refresh, whose snapshot starts first).
  registrando_ = registro_ != nullptr && registro_->preparaRegistro(pedido);
  struct ParaDeRegistrar {
    bool& registrando;
    ~ParaDeRegistrar() { registrando = false; }
  } paraDeRegistrar{registrando_};

  // Every read of the refresh sees one snapshot, which is committed as soon
  // as its reads are over so it never holds back the ERP's housekeeping.
  ReadScope leitura(banco);
  {
    // The module lives for this reading only, inside its snapshot.
    TdmRentabilidade dmRentabilidade;
    dmRentabilidade.AdicionaGadget(pedido.contexto());
    dmRentabilidade.AssociaConexoes();
    dmRentabilidade.usaCacheDeConsultas(opcoes.caminhoRapido);
    if (registrando_) registro_->iniciaRegistro(dmRentabilidade, chave.guardarItens);
    if (opcoes.caminhoRapido) {
      // The orders the items query selects, and no order after the period.
      dmRentabilidade.carregaConsultasDoPeriodo(
          selecaoPedidos(chave.Empresa, chave.MostraPedidos, chave.Data1, chave.Data2),
          toTDateTime(chave.Data2));
    }

    Query QryItensPedidos(&banco);
    QryItensPedidos.setTransaction(banco.currentTransaction());
    // The fast path reads the rows as it calculates them and keeps only the
    // ones the freight pass needs: a year's rows never sit in memory.
    QryItensPedidos.setUnidirectional(opcoes.caminhoRapido);
    // The engine fetches the next rows while the current one is calculated.
    QryItensPedidos.setReadAhead(opcoes.caminhoRapido);
    // The rows recorded are read as they are fetched, beside the calculation.
    if (registrando_ && opcoes.caminhoRapido)
      QryItensPedidos.setRowObserver(registro_->observaLinhas());
    if (registrando_) registro_->aoAbrirItens();
    ConsultaItensPedidos(QryItensPedidos, chave.Empresa, chave.MostraPedidos, chave.Data1,
                         chave.Data2);
    resultado.totais = TotaisRentabilidade{};
    if (!QryItensPedidos.isEmpty() && opcoes.caminhoRapido) {
      passesEmFluxo(pedido, QryItensPedidos, dmRentabilidade, figuras, resultado);
    } else if (!QryItensPedidos.isEmpty()) {
      resultado.rows = QryItensPedidos.recordCount();
      passes(pedido, QryItensPedidos, dmRentabilidade, figuras, resultado);
    }
    dmRentabilidade.registraContribuicao(nullptr);
  }
  leitura.end();
  // The period's own read, without waiting for what was recorded beside it.
  custoMs_ = custo.elapsed();
  if (registrando_) registro_->concluiRegistro(chave, figuras, resultado);
  resultado.incremental = false;
  return true;
}

void TLeituraCompleta::passes(const PedidoLeitura& pedido, Query& qry, TdmRentabilidade& dm,
                              FigurasItem& figuras, ResultadoAtualizacao& resultado) {
  const auto& progresso = pedido.opcoes.progresso;
  const EntradaCalculo produto = pedido.entrada(QStringLiteral("Produto"));
  const EntradaCalculo frete = pedido.entrada(QStringLiteral("Frete"));
  const int total = 2 * resultado.rows;
  int feitas = 0;
  const auto avanca = [&] {
    ++feitas;
    if (progresso) progresso(feitas, total);
  };
  if (progresso) progresso(0, total);

  // Every item row once.
  for (qry.first(); !qry.eof(); qry.next()) {
    calcularLinha(pedido, dm, qry, produto, figuras, resultado);
    avanca();
  }

  QSet<QString> PedidosVerificados;
  for (qry.first(); !qry.eof(); qry.next()) {
    if (CalculaFrete(qry, PedidosVerificados))
      calcularLinha(pedido, dm, qry, frete, figuras, resultado);
    avanca();
  }
}

bool CalculaFrete(const Query& qry, QSet<QString>& PedidosVerificados) {
  const QString pedido = qry.fieldByName("CODPEDIDO").asString().toCaseFolded();
  if (PedidosVerificados.contains(pedido)) return false;
  PedidosVerificados.insert(pedido);
  return qry.fieldByName("FRETE").asFloat() != 0;
}

void TLeituraCompleta::passesEmFluxo(const PedidoLeitura& pedido, Query& qry, TdmRentabilidade& dm,
                                     FigurasItem& figuras, ResultadoAtualizacao& resultado) {
  // The same calls in the same order as passes(): the product pass over the
  // rows as they arrive, keeping the rows whose freight is calculated; then
  // the freight pass over those rows alone.
  const auto& progresso = pedido.opcoes.progresso;
  const EntradaCalculo produto = pedido.entrada(QStringLiteral("Produto"));
  const EntradaCalculo frete = pedido.entrada(QStringLiteral("Frete"));
  if (progresso) progresso(0, 0);
  QSet<QString> PedidosVerificados;
  int linhas = 0;
  for (; !qry.eof(); qry.next()) {
    calcularLinha(pedido, dm, qry, produto, figuras, resultado);
    if (registrando_) registro_->registraProduto(qry);
    if (CalculaFrete(qry, PedidosVerificados)) qry.retainRow();
    resultado.rows = ++linhas;
    if (progresso) progresso(linhas, 0);
  }

  qry.useRetainedRows();
  const int fretes = qry.recordCount();
  int feitos = 0;
  for (qry.first(); !qry.eof(); qry.next()) {
    calcularLinha(pedido, dm, qry, frete, figuras, resultado);
    if (registrando_) registro_->registraFrete(qry);
    ++feitos;
    // The freight pass stands for the second half of the steps.
    if (progresso) progresso(linhas + int(qint64(feitos) * linhas / fretes), 2 * linhas);
  }
  if (progresso && fretes == 0) progresso(2 * linhas, 2 * linhas);
}

void TLeituraCompleta::calcularLinha(const PedidoLeitura& pedido, TdmRentabilidade& dm,
                                     const Query& qry, const EntradaCalculo& entrada,
                                     FigurasItem& figuras, ResultadoAtualizacao& resultado) {
  dm.calcula(entrada, qry, qry, figuras, resultado.totais);
  const QString& opcao = entrada.VfOpcaoDeCalculo;
  if (opcao == QLatin1String("Frete")) {
    ++resultado.chamadasFrete;
  } else {
    ++resultado.chamadasProduto;
  }
  if (pedido.chave.guardarItens) {
    const auto texto = [&qry](const char* coluna) {
      return qry.fieldByName(QLatin1String(coluna)).asString();
    };
    resultado.itens.push_back(ItemCalculado{opcao, texto("CODEMPRESA"), texto("TIPOPEDIDO"),
                                            texto("CODPEDIDO"), texto("CODPROD"), texto("CODGRADE"),
                                            figuras});
  }
}

}  // namespace margivo
