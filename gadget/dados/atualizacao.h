// The data side of the profitability gadget's refresh, shared by the desktop
// panel and the report tool: branch name, reporting period, the period's
// figures read in one of two ways (gadget/dados/leitura.h: the whole period,
// or only what changed since the refresh before) and the eight figure texts
// of the panel.
//
// A refresh reads the database through one read-only snapshot that it commits
// as soon as its reads are over (also when it fails), so two refreshes see the
// orders that arrived between them.
//
// Errors: IniciarGadget may throw ConversionError (a `Periodo` or date text of
// the settings that does not convert), IniFileError or DatabaseError (the
// branch name's look-up, the connection, the order-items query),
// CalculationError (an engine call; its message names the
// order, the product and the step) and ArithmeticError (the period's sale
// total is 0 although orders were found).
#pragma once

#include <QDate>
#include <QString>
#include <memory>
#include <vector>

#include "engine/figuras.h"
#include "framework/base/datetime.h"
#include "gadget/dados/resultado.h"

namespace margivo {

class TAtualizacaoIncremental;
class TConexao;
class TConfig;

// The gadget's data side: the refresh and the figures it leaves.
class TAtualizacaoRentabilidade final {
 public:
  // REQUIRES: conexao and config outlive this object. IniciarGadget uses
  // conexao for the refresh (ScopedAttachment): attaches it when it is not
  // attached, and in local mode lets the file go when the refresh ends.
  TAtualizacaoRentabilidade(TConexao& conexao, TConfig& config);
  ~TAtualizacaoRentabilidade();
  TAtualizacaoRentabilidade(const TAtualizacaoRentabilidade&) = delete;
  TAtualizacaoRentabilidade& operator=(const TAtualizacaoRentabilidade&) = delete;

  TConexao* Conexao() const { return conexao_; }
  TConfig* Config() const { return config_; }
  // The day this refresh counts as today: the fixed day when one is set, else
  // the system date taken when the refresh started.
  QDate Hoje() const;

  // Fixes the day the period and the calculation count from (the report
  // tool's --today). An invalid date goes back to the system date.
  void setHoje(const QDate& dia) { hojeFixo_ = dia; }

  // The memory a refresh keeps for the next one (OpcoesAtualizacao::
  // incremental). Each object has its own; a caller that makes one object
  // per refresh hands each the same memory. REQUIRES: refreshes that share
  // a memory never run at the same time.
  void setMemoria(std::shared_ptr<TAtualizacaoIncremental> memoria);
  // The memory in use; never null.
  TAtualizacaoIncremental& memoria() const { return *incremental_; }

  // The refresh. Clears `resultado`, then writes into it as it goes, so that
  // after a failure it holds what the panel shows: the labels written before
  // the failure.
  // Order: the attachment, the branch name ("Todas as Filiais" when Empresa
  // is empty, otherwise NomeFilial on that attachment), period dates and
  // caption, then in one read snapshot the order-items query, the
  // product pass and the freight pass (or the same figures from memory),
  // then the eight figures. With rows found and a sale total of 0 the two
  // "Faturamento" figures are written, the other six show zero and
  // ArithmeticError is thrown. Throws as listed at the top; an exception
  // thrown by the progress callback (to cancel) passes through unchanged, the
  // snapshot ended.
  void IniciarGadget(ResultadoAtualizacao& resultado, const OpcoesAtualizacao& opcoes = {});

  // Sets every running total to 0 (the per-item figures keep their values).
  void ZeraVariaveis();
  // Sets the eight figure texts to 0 in their pattern (0,00 under Brazilian
  // settings).
  static void LimpaCampos(ResultadoAtualizacao& resultado);

  // Percentages handed to the engine as VfCustoOp, VfCustoVd, VfCustoFn. The
  // gadget has no setting for them: they stay 0.
  double MCustoOp = 0, MCustoVd = 0, MCustoFn = 0;
  // Figures of the line calculated last, and the running totals.
  FigurasItem figuras;
  double MTotOperacional = 0;  // cleared with the totals; the engine never writes it
  TotaisRentabilidade totais;
  // Installments handed to the engine, which works on its own copies; the
  // gadget never fills them.
  std::vector<double> VlrParcelas;
  std::vector<TDateTime> DtParcelas;

 private:
  TConexao* conexao_;
  TConfig* config_;
  QDate hojeFixo_;
  QDate hojeDaAtualizacao_;
  std::shared_ptr<TAtualizacaoIncremental> incremental_;
};

}  // namespace margivo
