// The calculation data module: set-up, the per-item calculation's entry and
// error context, and the module's own steps (cost price, order item total,
// trade-in, commission flag, payment conditions and present value).
#include "engine/dmrent.h"

#include <cmath>
#include <stdexcept>

#include "engine/aritmetica_p.h"
#include "engine/calculo_p.h"
#include "engine/consultas/consultas_p.h"
#include "engine/consultas/periodo_p.h"
#include "engine/contribuicao.h"
#include "framework/base/funcoes.h"
#include "framework/base/regional.h"

namespace margivo {

using calculo::CustoValorPresente;
using calculo::Dividir;

// The divisor name is held through a shared pointer to a const string, so every copy of the
// exception shares that one string and copying it allocates nothing.
ArithmeticError::ArithmeticError(const QString& message, const QString& divisor)
    : std::runtime_error(message.toStdString()),
      divisor_(std::make_shared<const QString>(divisor)) {}

// Fills a quote or an order template in one `arg` pass, then appends the product. For example, a
// quote with CODEMPRESA "01", numero "77" and CODPROD "456" gives "orçamento CODEMPRESA=01
// CODORC=77, produto CODPROD=456".
QString CalculationError::Documento::texto() const {
  const QString documento =
      orcamento ? QStringLiteral("orçamento CODEMPRESA=%1 CODORC=%2").arg(CODEMPRESA, numero)
                : QStringLiteral("pedido CODEMPRESA=%1 TIPOPEDIDO=%2 CODPEDIDO=%3")
                      .arg(CODEMPRESA, TIPOPEDIDO, numero);
  return documento + QStringLiteral(", produto CODPROD=") + CODPROD;
}

namespace {

// Picks the opening words by kind; NotImplemented keeps the generic "Erro no cálculo do". It then
// adds the document text and the step in parentheses and, when there is a cause, ": " and the
// cause's message.
QString mensagemDoCalculo(CalculationError::Kind kind, const CalculationError::Documento& documento,
                          const QString& etapa, std::exception_ptr causa) {
  const char* inicio = "Erro no cálculo do";
  switch (kind) {
    case CalculationError::Kind::Arithmetic:
      inicio = "Divisão por zero no cálculo do";
      break;
    case CalculationError::Kind::NonFinite:
      inicio = "Resultado infinito ou indefinido no cálculo do";
      break;
    case CalculationError::Kind::Database:
      inicio = "Erro de banco de dados no cálculo do";
      break;
    case CalculationError::Kind::Conversion:
      inicio = "Erro de conversão no cálculo do";
      break;
    case CalculationError::Kind::NotImplemented:
      break;
  }
  QString texto =
      QStringLiteral("%1 %2 (%3)").arg(QString::fromUtf8(inicio), documento.texto(), etapa);
  // The cause is rethrown only to read its message. A cause that does not derive from
  // std::exception, or no cause at all, leaves the text without the ": ..." suffix.
  try {
    if (causa) std::rethrow_exception(causa);
  } catch (const std::exception& e) {
    texto += QStringLiteral(": ") + QString::fromUtf8(e.what());
  } catch (...) {
  }
  return texto;
}

}  // namespace

// The message is built from the arguments before the members are set. Document and step are held
// through shared pointers, so copies of the exception share them instead of duplicating them.
CalculationError::CalculationError(Kind kind, Documento documento, const QString& etapa,
                                   std::exception_ptr causa)
    : std::runtime_error(mensagemDoCalculo(kind, documento, etapa, causa).toStdString()),
      kind_(kind),
      documento_(std::make_shared<const Documento>(std::move(documento))),
      etapa_(std::make_shared<const QString>(etapa)),
      causa_(std::move(causa)) {}

namespace {

// The installment arrays always offer entries 0..6: entries a caller did
// not pass count as empty (an amount of 0 holds no installment).
void GaranteSeteParcelas(std::vector<double>& VfVlrParcelas, std::vector<TDateTime>& VfDtParcelas) {
  // Only grows the arrays, padding with zero amounts and zero dates. Arrays that already have
  // seven or more entries are left untouched, including any entries past the seventh.
  if (VfVlrParcelas.size() < kNumParcelas) VfVlrParcelas.resize(kNumParcelas, 0.0);
  if (VfDtParcelas.size() < kNumParcelas) VfDtParcelas.resize(kNumParcelas, 0.0);
}

}  // namespace

// `consultas_` is built around this module, so its look-ups use the module's queries. Each `sql()
// <<` appends one statement line; ParaTlm's second line is empty.
TdmRentabilidade::TdmRentabilidade()
    : consultas_(std::make_unique<TConsultasRentabilidade>(*this)) {
  qryParaPDV.sql() << QStringLiteral("SELECT *") << QStringLiteral("FROM PARAPDV");
  ParaTlm.sql() << QStringLiteral("select * from paratlm") << QString();
  qrySelecaoOrc.sql() << QStringLiteral("Select * From OrcCabe")
                      << QStringLiteral("Where CodOrc = :CodOrc")
                      << QStringLiteral("and CodEmpresa = :CodEmpresa");
  // Kept for the ERP's creation order; the handler does nothing.
  DataModuleCreate(this);
}

TdmRentabilidade::~TdmRentabilidade() = default;

void TdmRentabilidade::DataModuleCreate(void* /*Sender*/) noexcept {}

// Takes the context by value and moves it in, so the module keeps its own copy of the branch and
// "today".
void TdmRentabilidade::AdicionaGadget(TContextoCalculo Gadget) noexcept {
  ggtRent = std::move(Gadget);
}

// Must follow AdicionaGadget: it binds to `ggtRent.banco`, and opening ParaTlm needs a bound
// query.
void TdmRentabilidade::AssociaConexoes() {
  // No transaction is given: the queries read in the attachment's current
  // read scope (the refresh's snapshot) or in short ones of their own.
  Database* banco = ggtRent.banco;
  for (Query* q : {&qryParaPDV, &qryAuxiliar, &qryTemp, &ParaTlm, &qryAux, &qrySelecaoOrc})
    q->setDatabase(banco);
  // Opened here, once. A missing PARATLM table therefore fails at set-up rather than during a
  // calculation.
  ParaTlm.open();
}

// Turning the cache off also drops any callback stored by contaRegistrosDoPeriodo, since the cache
// holds it.
void TdmRentabilidade::usaCacheDeConsultas(bool ativo) { consultas_->ativaCache(ativo); }

void TdmRentabilidade::carregaConsultasDoPeriodo(const SqlCondition& pedidos, TDateTime ultimoDia) {
  // The branch comes from the stored context, so AdicionaGadget must have run first.
  carregaPeriodo(*consultas_, pedidos, ggtRent.Empresa, ultimoDia);
}

void TdmRentabilidade::contaRegistrosDoPeriodo(std::function<void(const TContagensDoPedido&)> f) {
  // With the cache off there is nowhere to keep `f`, and it is not stored.
  if (TCacheConsultas* cache = consultas_->cache()) cache->aoContarPedido = std::move(f);
}

// ---------------------------------------------------------------------------
// The per-item calculation.

void TdmRentabilidade::PCalculaValoresRentabilidade(
    const QString& VfOrcamentoOuPedido, const QString& VfOpcaoDeCalculo, double VfCustoOp,
    double VfCustoVd, double VfCustoFn, std::vector<double> VfVlrParcelas,
    std::vector<TDateTime> VfDtParcelas, const Query& qryItem, const Query& qryVendasCabec,
    double& MAquisicao, double& MValorDaVenda, double& MQtdeVendida, double& MOperacional,
    double& MCustoParcVd, double& MComissao, double& MImpostos, double& MDescontoPV,
    double& MTxEmissaoBoleto, double& MOutros, double& MCustoTotVd, double& MMargemBrtLcr,
    double& MMargemOpLcr, double& MPercLucroBrt, double& MPercLucroOpe, double& MTotCustoParcVd,
    double& MTotValorDaVenda, double& MTotComissao, double& MTotImpostos, double& MTotDescontoPV,
    double& MTotTxEmissaoBoleto, double& MTotOutros, double& MTotCustoTotVd,
    double& MTotMargemBrtLcr, double& MTotMargemOpLcr, double& MTotPercLucroBrt,
    double& MTotPercLucroOpe, double MTotTroca) {
  // The installment vectors were taken by value, so moving them into `entrada` leaves the caller's
  // arrays as they were.
  const EntradaCalculo entrada{
      VfOrcamentoOuPedido,      VfOpcaoDeCalculo,        VfCustoOp, VfCustoVd, VfCustoFn,
      std::move(VfVlrParcelas), std::move(VfDtParcelas), MTotTroca};
  // The pointer arrays in Devolve must list the parameters in kCamposItem and kCamposTotais order.
  // The destructor writes entry i from field i of those tables.
  FigurasItem f{MAquisicao,  MValorDaVenda, MQtdeVendida, MOperacional,     MCustoParcVd,
                MComissao,   MImpostos,     MDescontoPV,  MTxEmissaoBoleto, MOutros,
                MCustoTotVd, MMargemBrtLcr, MMargemOpLcr, MPercLucroBrt,    MPercLucroOpe};
  TotaisRentabilidade t{MTotCustoParcVd,  MTotValorDaVenda,    MTotComissao,     MTotImpostos,
                        MTotDescontoPV,   MTotTxEmissaoBoleto, MTotOutros,       MTotCustoTotVd,
                        MTotMargemBrtLcr, MTotMargemOpLcr,     MTotPercLucroBrt, MTotPercLucroOpe};
  // The figures come back also when the call fails: those it assigned keep
  // their new values.
  struct Devolve {
    const FigurasItem& f;
    const TotaisRentabilidade& t;
    double* item[15];
    double* totais[12];
    // Runs on normal return and during unwinding alike, so the caller's references receive
    // whatever `f` and `t` hold even when calcula throws CalculationError.
    ~Devolve() {
      for (std::size_t i = 0; i < kCamposItem.size(); ++i) *item[i] = f.*kCamposItem[i].second;
      for (std::size_t i = 0; i < kCamposTotais.size(); ++i)
        *totais[i] = t.*kCamposTotais[i].second;
    }
  } devolve{f,
            t,
            {&MAquisicao, &MValorDaVenda, &MQtdeVendida, &MOperacional, &MCustoParcVd, &MComissao,
             &MImpostos, &MDescontoPV, &MTxEmissaoBoleto, &MOutros, &MCustoTotVd, &MMargemBrtLcr,
             &MMargemOpLcr, &MPercLucroBrt, &MPercLucroOpe},
            {&MTotCustoParcVd, &MTotValorDaVenda, &MTotComissao, &MTotImpostos, &MTotDescontoPV,
             &MTotTxEmissaoBoleto, &MTotOutros, &MTotCustoTotVd, &MTotMargemBrtLcr,
             &MTotMargemOpLcr, &MTotPercLucroBrt, &MTotPercLucroOpe}};
  // Works on the local `f` and `t` only; the caller's variables change when `devolve` is
  // destroyed.
  calcula(entrada, qryItem, qryVendasCabec, f, t);
}

void TdmRentabilidade::calcula(const EntradaCalculo& entrada, const Query& qryItem,
                               const Query& qryVendasCabec, FigurasItem& f,
                               TotaisRentabilidade& t) {
  // Copies rather than moves, because `entrada` is const. The copies are padded to seven entries
  // before the calculation reads them.
  std::vector<double> VfVlrParcelas = entrada.VfVlrParcelas;
  std::vector<TDateTime> VfDtParcelas = entrada.VfDtParcelas;
  const QString& VfOrcamentoOuPedido = entrada.VfOrcamentoOuPedido;
  GaranteSeteParcelas(VfVlrParcelas, VfDtParcelas);
  TCalculoRentabilidade c{.dm = *this,
                          .consultas = *consultas_,
                          .VfOrcamentoOuPedido = VfOrcamentoOuPedido,
                          .VfOpcaoDeCalculo = entrada.VfOpcaoDeCalculo,
                          .VfCustoOp = entrada.VfCustoOp,
                          .VfCustoVd = entrada.VfCustoVd,
                          .VfCustoFn = entrada.VfCustoFn,
                          .VfVlrParcelas = std::move(VfVlrParcelas),
                          .VfDtParcelas = std::move(VfDtParcelas),
                          .qryItem = qryItem,
                          .qryVendasCabec = qryVendasCabec,
                          .MAquisicao = f.MAquisicao,
                          .MValorDaVenda = f.MValorDaVenda,
                          .MQtdeVendida = f.MQtdeVendida,
                          .MOperacional = f.MOperacional,
                          .MCustoParcVd = f.MCustoParcVd,
                          .MComissao = f.MComissao,
                          .MImpostos = f.MImpostos,
                          .MDescontoPV = f.MDescontoPV,
                          .MTxEmissaoBoleto = f.MTxCondPag,
                          .MOutros = f.MOutros,
                          .MCustoTotVd = f.MCustoTotVd,
                          .MMargemBrtLcr = f.MMargemBrtLcr,
                          .MMargemOpLcr = f.MMargemOpLcr,
                          .MPercLucroBrt = f.MPercLucroBrt,
                          .MPercLucroOpe = f.MPercLucroOpe,
                          .MTotCustoParcVd = t.MTotCustoParcVd,
                          .MTotValorDaVenda = t.MTotValorDaVenda,
                          .MTotComissao = t.MTotComissao,
                          .MTotImpostos = t.MTotImpostos,
                          .MTotDescontoPV = t.MTotDescontoPV,
                          .MTotTxEmissaoBoleto = t.MTotTxCondPag,
                          .MTotOutros = t.MTotOutros,
                          .MTotCustoTotVd = t.MTotCustoTotVd,
                          .MTotMargemBrtLcr = t.MTotMargemBrtLcr,
                          .MTotMargemOpLcr = t.MTotMargemOpLcr,
                          .MTotPercLucroBrt = t.MTotPercLucroBrt,
                          .MTotPercLucroOpe = t.MTotPercLucroOpe,
                          .MTotTroca = entrada.MTotTroca};
  // Entry: the acquisition cost is not cleared.
  c.MCustoOpProd = 0;
  // Cleared on entry, so a path that assigns no line values (an unknown VfOpcaoDeCalculo or
  // document kind) leaves sale value and quantity at zero.
  f.MValorDaVenda = 0;
  f.MQtdeVendida = 0;
  try {
    // Any string other than "Orc" or "Ped" runs neither path; only the rounding step below touches
    // the figures.
    if (VfOrcamentoOuPedido == QLatin1String("Orc"))
      c.calculaOrcamento();
    else if (VfOrcamentoOuPedido == QLatin1String("Ped"))
      c.calculaPedido();
    // Recorded only for orders and only after calculaPedido returned. This happens before
    // arredonda, so the memory holds the unrounded figures the running totals were built from.
    if (contribuicao_ != nullptr && VfOrcamentoOuPedido == QLatin1String("Ped")) {
      TContribuicaoChamada& r = *contribuicao_;
      // Relies on kCamposItem listing the fields in the same order as
      // TContribuicaoChamada::Figura.
      for (std::size_t i = 0; i < kCamposItem.size(); ++i) r.figuras[i] = f.*kCamposItem[i].second;
      r.percentuaisDoItem = c.percentuaisDoItem;
      r.percentuaisTotais = c.percentuaisTotais;
      r.divisorTotal = c.divisorTotal;
    }
    // Not reached when a step throws, so on failure figures and totals stay unrounded.
    c.arredonda();
  } catch (const NonFiniteError&) {
    throw CalculationError(CalculationError::Kind::NonFinite, c.contexto(), c.etapa);
  } catch (const ArithmeticError&) {
    throw CalculationError(CalculationError::Kind::Arithmetic, c.contexto(), c.etapa);
  } catch (const DatabaseError&) {
    // Only database and conversion errors keep the original exception as the cause. The arithmetic
    // kinds carry just the document and the step.
    throw CalculationError(CalculationError::Kind::Database, c.contexto(), c.etapa,
                           std::current_exception());
  } catch (const ConversionError&) {
    throw CalculationError(CalculationError::Kind::Conversion, c.contexto(), c.etapa,
                           std::current_exception());
  }
}

// ---------------------------------------------------------------------------
// Cost price.

double TdmRentabilidade::FPrecoCusto(const QString& VfCodEmpresa, const QString& VfCodProd,
                                     const QString& VfCodGrade, TDateTime VfDataVenda) {
  using Preco = TConsultasRentabilidade::PrecoMovimento;
  // Look-ups may answer from the cache, in which case QAux never runs a statement.
  TConsultasRentabilidade& c = *consultas_;
  // Made only when a look-up has to run a statement.
  TQueryPreguicosa QAux(ggtRent.banco);
  // The policy is read for every item: a change applies from the next one.
  const int MTipoCusto = c.tipoCusto(QAux);
  // The day-of-sale policies take the figure recorded with the last movement
  // of the grade at the branch on or before the sale day, and the current
  // figure when the grade never moved there.
  const TDateTime diaVenda = std::floor(VfDataVenda);
  // Example: policy 2 for a grade that never moved at the branch falls back to the current cost
  // price. A movement on or before the sale day gives the cost recorded with it.
  switch (MTipoCusto) {
    case 2: {
      const auto movimento = c.ultimoMovimento(QAux, VfCodEmpresa, VfCodProd, VfCodGrade, diaVenda);
      if (!movimento) return c.precoCustoAtual(QAux, VfCodEmpresa, VfCodProd);
      return c.precoDoMovimento(QAux, Preco::Custo, VfCodEmpresa, VfCodProd, VfCodGrade,
                                *movimento);
    }
    case 3: {
      const auto movimento = c.ultimoMovimento(QAux, VfCodEmpresa, VfCodProd, VfCodGrade, diaVenda);
      if (!movimento) return c.precoMedioAtual(QAux, VfCodEmpresa, VfCodProd);
      return c.precoDoMovimento(QAux, Preco::Medio, VfCodEmpresa, VfCodProd, VfCodGrade,
                                *movimento);
    }
    case 4:
      return c.precoMedioAtual(QAux, VfCodEmpresa, VfCodProd);
    case 5:
      // No fallback: a grade without a managerial cost costs nothing.
      return c.precoGerencial(QAux, VfCodEmpresa, VfCodProd, VfCodGrade);
    default:  // 1, and 0 (no parameter row) or an unknown policy
      return c.precoCustoAtual(QAux, VfCodEmpresa, VfCodProd);
  }
}

// ---------------------------------------------------------------------------
// Commission flag, order item total, trade-in.

bool TdmRentabilidade::FIncluiComissaoRentabilidade() {
  // Exact, case-sensitive comparison: "s", "N" or "S " all give false.
  return consultas_->incluiComissaoRentabilidade() == QLatin1String("S");
}

double TdmRentabilidade::FCalculaTotalItensPed(const Query& VFQry) {
  // Reads the three keys from the current row of VFQry; the query must be positioned on a row of
  // the order.
  return consultas_->totalItensPedido(VFQry.fieldByName("codempresa").asString(),
                                      VFQry.fieldByName("codpedido").asString(),
                                      VFQry.fieldByName("tipopedido").asString());
}

double TdmRentabilidade::SelecionaValorDaTroca(const QString& VfCodEmpresa,
                                               const QString& VfCodTroca) {
  return consultas_->valorDaTroca(VfCodEmpresa, VfCodTroca);
}

// ---------------------------------------------------------------------------
// Payment conditions and installments.

bool TdmRentabilidade::fbAbreDadosFinanc(const QString& VfCodPrazo) {
  // Replaces any condition opened before, so ColocaDadosNasParcelas always uses the latest one.
  condPagAberta_ = std::make_unique<TCondPag>(consultas_->condPag(VfCodPrazo));
  return condPagAberta_->TipoVenda >= 2;
}

void TdmRentabilidade::ColocaDadosNasParcelas(double VfTotalReceber,
                                              std::vector<double>& VfVlrParcelas,
                                              std::vector<TDateTime>& VfDtParcelas,
                                              int& MNumParelas, const QString& VfDataReceber) {
  // Without an earlier fbAbreDadosFinanc there are no terms to spread over, hence
  // std::logic_error.
  if (!condPagAberta_)
    throw std::logic_error(
        "ColocaDadosNasParcelas: nenhuma condição de pagamento aberta por fbAbreDadosFinanc");
  const TCondPag& condicao = *condPagAberta_;
  GaranteSeteParcelas(VfVlrParcelas, VfDtParcelas);

  // The last non-zero term gives the number of installments; the first term
  // is never tested and a zero term between two others is an installment due
  // on the base date.
  int n = 1;
  // Example: Prazo {30,0,45,0,0,0,0} gives n = 3, due at days 30, 0 and 45. Prazo {10,0,0,0,0,0,0}
  // leaves n = 1.
  for (int k = 7; k >= 2; --k) {
    if (condicao.Prazo[k - 1] != 0) {
      n = k;
      break;
    }
  }
  MNumParelas = n;

  double MTotalGerado = 0;
  for (int MContador = 1; MContador <= n; ++MContador) {
    const int MDiasDePrazo = condicao.Prazo[MContador - 1];
    const double MPercentualPrazo = condicao.Percent[MContador - 1];
    // The date text is parsed for each installment, so a bad text throws ConversionError on the
    // first one, before any entry is written.
    const TDateTime MDt_VencimentoRec = parseDate(VfDataReceber) + MDiasDePrazo;
    // A non-zero percentage takes its share of the total; a zero percentage takes an equal split
    // over n. Example: total 100 with three zero percentages gives 33.33, 33.33, 33.33 before the
    // last adjustment.
    double MValorRecAGerar = MPercentualPrazo != 0 ? VfTotalReceber * MPercentualPrazo / 100
                                                   : Dividir(VfTotalReceber, n);
    MValorRecAGerar = FRound(2, MValorRecAGerar);
    MTotalGerado += MValorRecAGerar;
    // The last installment takes every rounding difference, and whatever the
    // percentages leave over, so that the installments add up to the total.
    if (MContador == n) {
      // Continuing the example: generated 99.99, so the last installment becomes 33.34. With
      // percentages 50 and 30 on 100, the last becomes 30 + 20 = 50.
      const double MDifCentavos = VfTotalReceber - MTotalGerado;
      MValorRecAGerar = MValorRecAGerar + MDifCentavos;
    }
    // Only entries 0..n-1 are written; later entries keep what the caller passed. LimpaArray
    // empties them first when that matters.
    VfDtParcelas[MContador - 1] = MDt_VencimentoRec;
    VfVlrParcelas[MContador - 1] = MValorRecAGerar;
  }
}

void TdmRentabilidade::LimpaArray(std::vector<double>& VfVlrParcelas,
                                  std::vector<TDateTime>& VfDtParcelas) {
  GaranteSeteParcelas(VfVlrParcelas, VfDtParcelas);
  // Clears all seven entries; entries past the seventh in a longer array keep their values.
  for (int i = 0; i < kNumParcelas; ++i) {
    VfVlrParcelas[i] = 0;
    VfDtParcelas[i] = 0;
  }
}

// ---------------------------------------------------------------------------
// Present value of financing plans and agreement documents.

double TdmRentabilidade::PreCalculoValorPresente(
    const QString& VfOpcao, std::vector<double> VfVlrParcelas, const QString& VfVendaTroca,
    const QString& VfOrcVendaTroca, const QString& VfPrazoUmOuDois, const QString& VfTipoIntegracao,
    const QString& VfCartConOuFinanceira, double VfVlrDoFinanc, double VfTxRentencao,
    double VfValorParc02, double VfTxJurosDia, double VfDiasCompensacao, double VfVlrParcFinanc,
    int VfNumParcelas, const QString& VfPossuiEntrada) {
  // A trade-in counts as paid on the day of the sale: it costs nothing.
  Q_UNUSED(VfVendaTroca);
  Q_UNUSED(VfOrcVendaTroca);
  // Short names for the fee percentage, days to compensation, installment count and installment
  // value used in the branches below.
  const double R = VfTxRentencao;
  const double D = VfDiasCompensacao;
  const int n = VfNumParcelas;
  const double Q = VfVlrParcFinanc;
  const bool agreement = VfCartConOuFinanceira == QLatin1String("C");
  const bool financing = VfCartConOuFinanceira == QLatin1String("F");
  // T(P, d) is the cost of receiving P d days late at the daily rate VfTxJurosDia.
  auto T = [&](double P, double d) { return CustoValorPresente(P, d, VfTxJurosDia); };

  // Unlike the quote branch, the order branch returns its cost without adding it to
  // MPreValorPresente.
  if (VfOpcao == QLatin1String("Ped")) {
    double custo = 0;
    if (agreement) {
      // The operator keeps its discount and pays the rest D days later.
      const double F = R > 0 ? VfVlrDoFinanc * R / 100 : 0;
      MVlrTxRentencao = F;
      custo = T(VfVlrDoFinanc - F, D) + F;
    } else if (financing) {
      // The fee is charged on the plan's gross amount n × Q. Under schemes other than "3" and "4"
      // it is still stored, but the cost stays 0.
      const double F = R > 0 ? n * Q * R / 100 : 0;
      MVlrTxRentencao = F;
      if (VfTipoIntegracao == QLatin1String("3")) {
        // One payment per installment; with a down payment the first one is
        // paid on the day of the sale, when the plan has more than one. A
        // plan without installments has no payment to cost.
        if (n > 0) {
          // Example: n = 3, Q = 100, R = 3 gives F = 9 and P = 97. Without a down payment it is
          // costed at D, 2D and 3D; with one, at 0, D and 2D.
          const double P = (n * Q - F) / n;
          // A one-installment plan never counts a down payment, so its only payment is costed at D
          // rather than on the sale day.
          const bool entrada = VfPossuiEntrada == QLatin1String("S") && n > 1;
          for (int k = 1; k <= n; ++k) custo += T(P, entrada ? (k - 1) * D : k * D);
        }
      } else if (VfTipoIntegracao == QLatin1String("4")) {
        // The financing company pays the financed amount at once.
        custo = T(VfVlrDoFinanc - F, D);
      }
    }
    return custo;
  }

  if (VfOpcao == QLatin1String("Orc")) {
    if (agreement) {
      // Term "1": the fee is a percentage of the quote's first installment value and is taken off
      // every positive entry 0..5. Under scheme "3" entry j waits (j+1) × D days; under "4" each
      // waits D.
      if (VfPrazoUmOuDois == QLatin1String("1")) {
        const double F = R > 0 ? consultas_->valorParc01Orcamento() * R / 100 : 0;
        MVlrTxRentencao = F;
        for (int j = 0; j <= 5 && j < static_cast<int>(VfVlrParcelas.size()); ++j) {
          const double v = VfVlrParcelas[j];
          // Written as a negated comparison, so zero, negative and NaN entries are all skipped.
          if (!(v > 0)) continue;
          if (VfTipoIntegracao == QLatin1String("3"))
            MPreValorPresente += T(v - F, (j + 1) * D);
          else if (VfTipoIntegracao == QLatin1String("4"))
            MPreValorPresente += T(v - F, D);
        }
      } else if (VfValorParc02 > 0) {
        MPreValorPresente += T(VfValorParc02, D);
      }
      return MPreValorPresente;
    }
    if (financing) {
      // A quote's down payment is one installment more, paid on the day.
      const bool entrada = VfPossuiEntrada == QLatin1String("S");
      // Example: n = 2 with a down payment gives m = 3, costed at 0, D and 2D days, with the fee
      // on 3 × Q.
      const int m = entrada ? n + 1 : n;
      const double F = R > 0 ? m * Q * R / 100 : 0;
      MVlrTxRentencao = F;
      if (VfTipoIntegracao == QLatin1String("3")) {
        if (m > 0) {
          const double P = (m * Q - F) / m;
          for (int k = 1; k <= m; ++k) MPreValorPresente += T(P, entrada ? (k - 1) * D : k * D);
        }
      } else if (VfTipoIntegracao == QLatin1String("4")) {
        // Scheme "4" costs the quote's first installment value less the fee, received D days
        // later, in one payment.
        MPreValorPresente += T(consultas_->valorParc01Orcamento() - F, D);
      }
      return MPreValorPresente;
    }
    // A payment kind other than "C" or "F" costs nothing and leaves MVlrTxRentencao and
    // MPreValorPresente unchanged.
    return 0;
  }
  // An option other than "Ped" or "Orc" likewise returns 0 without touching either working amount.
  return 0;
}

}  // namespace margivo
