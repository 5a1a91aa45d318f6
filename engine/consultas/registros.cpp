/*
 * Fills the plain records of registros_p.h from the current row of a query, one column at a time
 * through fieldByName, so any statement that names its columns alike can share a reader. The query
 * must already be on the row; no reader moves it. The small readers floatDe, textoDe, inteiroDe
 * and dataDe underlie the record readers, which only gather their columns into a record.
 */
#include "engine/consultas/registros_p.h"

#include "framework/base/funcoes.h"
#include "framework/db/query.h"

namespace margivo {

double floatDe(const Query& q, const char* coluna) {
  return q.fieldByName(QLatin1StringView(coluna)).asFloat();
}
QString textoDe(const Query& q, const char* coluna) {
  return q.fieldByName(QLatin1StringView(coluna)).asString();
}
int inteiroDe(const Query& q, const char* coluna) {
  return static_cast<int>(q.fieldByName(QLatin1StringView(coluna)).asInteger());
}
TDateTime dataDe(const Query& q, const char* coluna) {
  return q.fieldByName(QLatin1StringView(coluna)).asDateTime();
}

// TIPOINTEGRACAO is read twice, as a number and as text, so the record keeps the column's text
// form beside its numeric value.
TCondPag leCondPag(const Query& q) {
  TCondPag c;
  c.TipoVenda = inteiroDe(q, "TIPOVENDA");
  // Index k reads the columns numbered k + 1: k = 0 fills Prazo[0] and Percent[0] from Prazo1 and
  // Percent1, and k = 6 fills the last slot from Prazo7 and Percent7.
  for (int k = 0; k < 7; ++k) {
    const QString n = QString::number(k + 1);
    c.Prazo[k] = static_cast<int>(q.fieldByName(QStringLiteral("Prazo") + n).asInteger());
    c.Percent[k] = q.fieldByName(QStringLiteral("Percent") + n).asFloat();
  }
  c.TxEmissaoBoleto = floatDe(q, "TXEMISSAOBOLETO");
  c.TipoIntegracao = inteiroDe(q, "TIPOINTEGRACAO");
  c.TipoIntegracaoTexto = textoDe(q, "TIPOINTEGRACAO");
  c.UtilizaConvenio = textoDe(q, "UTILIZACONVENIO");
  return c;
}

TEnceFat leEnceFat(const Query& q) {
  TEnceFat e;
  e.VlrReceber = floatDe(q, "VlrReceber");
  e.VlrConvenio = floatDe(q, "VlrConvenio");
  e.VlrFinanc = floatDe(q, "VlrFinanc");
  e.VlrChPreDatado = floatDe(q, "VlrChPreDatado");
  e.VlrCheque = floatDe(q, "VlrCheque");
  e.VlrDinheiro = floatDe(q, "VlrDinheiro");
  e.VlrDesconto = floatDe(q, "VlrDesconto");
  // The total is fetched once so its null flag is kept beside the value, telling a null total
  // apart from a total of 0.
  const Field total = q.fieldByName("Total");
  e.TotalNulo = total.isNull();
  e.Total = total.asFloat();
  return e;
}

TChequePreDatado leCheque(const Query& q) {
  return {floatDe(q, "VlrCheque"), dataDe(q, "Dt_Entrada")};
}

TFinanciamento leFinanciamento(const Query& q) {
  TFinanciamento f;
  f.CodFinanceira = textoDe(q, "CodFinanceira");
  f.CodPlano = textoDe(q, "CodPlano");
  f.DescFormaPgto = textoDe(q, "DescFormaPgto");
  f.ValorMensalidade = floatDe(q, "ValorMensalidade");
  return f;
}

TPlanoFinanc lePlanoFinanc(const Query& q) {
  TPlanoFinanc p;
  p.TaxaRetencao = floatDe(q, "TaxaRetencao");
  p.DiasCompensacao = floatDe(q, "DiasCompensacao");
  p.NumParc = inteiroDe(q, "NumParc");
  p.Entrada = textoDe(q, "Entrada");
  p.CodPrazo = textoDe(q, "CodPrazo");
  return p;
}

TDocumentoConvenio leDocumento(const Query& q) {
  return {textoDe(q, "Convenio"), dataDe(q, "Dt_Emissao"), dataDe(q, "Dt_Vencimento"),
          floatDe(q, "ValorDocto")};
}

TCartCon leCartCon(const Query& q) {
  TCartCon c;
  c.DiasCompensacao = floatDe(q, "DIASCOMPENSACAO");
  c.PercDesc = floatDe(q, "PERCDESC");
  c.CodPrazo = textoDe(q, "CODPRAZO");
  c.TaxaMensalAntecip = floatDe(q, "TAXAMENSALANTECIP");
  return c;
}

std::vector<TParcelaPedido> leParcelas(const Query& q) {
  std::vector<TParcelaPedido> parcelas;
  for (int k = 1; k <= 24; ++k) {
    // Both column names come from the same k, so each amount is paired with the due date of the
    // same number.
    const QString VlrParc = QStringLiteral("VlrParc") + StrZero(QString::number(k), 2);
    const QString VencParc = QStringLiteral("VencParc") + StrZero(QString::number(k), 2);
    // A table with fewer installment columns stops at the first missing one instead of reading a
    // column that does not exist.
    if (!q.hasField(VlrParc)) break;
    const double valor = q.fieldByName(VlrParc).asFloat();
    // The first amount that is not positive ends the list, also for NaN: with VlrParc01 = 100 and
    // VlrParc02 = 0, one installment is returned even if a later amount is positive.
    if (!(valor > 0)) break;
    parcelas.push_back({valor, q.fieldByName(VencParc).asDateTime()});
  }
  return parcelas;
}

}  // namespace margivo
