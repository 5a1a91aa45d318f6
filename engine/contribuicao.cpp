#include "engine/contribuicao.h"

#include <bit>
#include <cstdint>

#include "engine/aritmetica_p.h"
#include "framework/base/funcoes.h"

namespace margivo {

using F = TContribuicaoChamada;

// A call's recorded figures are indexed in the order of FigurasItem.
static_assert(kCamposItem[F::MAquisicao].second == &FigurasItem::MAquisicao &&
              kCamposItem[F::MValorDaVenda].second == &FigurasItem::MValorDaVenda &&
              kCamposItem[F::MQtdeVendida].second == &FigurasItem::MQtdeVendida &&
              kCamposItem[F::MOperacional].second == &FigurasItem::MOperacional &&
              kCamposItem[F::MCustoParcVd].second == &FigurasItem::MCustoParcVd &&
              kCamposItem[F::MComissao].second == &FigurasItem::MComissao &&
              kCamposItem[F::MImpostos].second == &FigurasItem::MImpostos &&
              kCamposItem[F::MDescontoPV].second == &FigurasItem::MDescontoPV &&
              kCamposItem[F::MTxEmissaoBoleto].second == &FigurasItem::MTxCondPag &&
              kCamposItem[F::MOutros].second == &FigurasItem::MOutros &&
              kCamposItem[F::MCustoTotVd].second == &FigurasItem::MCustoTotVd &&
              kCamposItem[F::MMargemBrtLcr].second == &FigurasItem::MMargemBrtLcr &&
              kCamposItem[F::MMargemOpLcr].second == &FigurasItem::MMargemOpLcr &&
              kCamposItem[F::MPercLucroBrt].second == &FigurasItem::MPercLucroBrt &&
              kCamposItem[F::MPercLucroOpe].second == &FigurasItem::MPercLucroOpe);

TPercentuaisTotais percentuaisTotaisDoPedido(double totalPedido, double frete,
                                             double vlrAcrescimo) {
  return {totalPedido + frete > 0, totalPedido + frete - vlrAcrescimo};
}

void completaFigurasDerivadas(TContribuicaoChamada& c) {
  auto& f = c.figuras;
  f[F::MCustoTotVd] =
      calculo::custoTotalDaVenda(f[F::MCustoParcVd], f[F::MComissao], f[F::MImpostos],
                                 f[F::MTxEmissaoBoleto], f[F::MDescontoPV], f[F::MOutros]);
  f[F::MMargemBrtLcr] = f[F::MValorDaVenda] - f[F::MCustoParcVd];
  f[F::MMargemOpLcr] = f[F::MValorDaVenda] - f[F::MCustoTotVd];
}

void reaplicaNosTotais(const TContribuicaoChamada& c, TotaisRentabilidade& t) {
  const auto& f = c.figuras;
  // Each total takes one addition of the line's unrounded figure, whatever
  // the step that adds it, and is rounded after the call. A total the call
  // adds nothing to keeps its rounded value, which rounding again leaves as
  // it is: only the others are rounded here (the same result, fewer steps).
  // MTotComissao is never added to on the order path, and the total
  // percentages are kept as they are unless the call recomputes them.
  const auto soma = [](double& total, double valor) {
    if (std::bit_cast<std::uint64_t>(valor) == 0) return;
    total += valor;
    total = FRound(2, total);
  };
  soma(t.MTotValorDaVenda, f[F::MValorDaVenda]);
  soma(t.MTotCustoParcVd, f[F::MCustoParcVd]);
  soma(t.MTotImpostos, f[F::MImpostos]);
  soma(t.MTotTxCondPag, f[F::MTxEmissaoBoleto]);
  soma(t.MTotDescontoPV, f[F::MDescontoPV]);
  soma(t.MTotOutros, f[F::MOutros]);
  soma(t.MTotCustoTotVd, f[F::MCustoTotVd]);
  // The total percentages come from the running margins before these are
  // rounded.
  const double margemBrt = t.MTotMargemBrtLcr + f[F::MMargemBrtLcr];
  const double margemOp = t.MTotMargemOpLcr + f[F::MMargemOpLcr];
  if (c.percentuaisTotais) {
    t.MTotPercLucroBrt = FRound(2, calculo::percentualTotal(margemBrt, c.divisorTotal));
    t.MTotPercLucroOpe = FRound(2, calculo::percentualTotal(margemOp, c.divisorTotal));
  }
  soma(t.MTotMargemBrtLcr, f[F::MMargemBrtLcr]);
  soma(t.MTotMargemOpLcr, f[F::MMargemOpLcr]);
}

void figurasDaChamada(const TContribuicaoChamada& c, FigurasItem& r) {
  const auto& f = c.figuras;
  if (c.percentuaisDoItem) {
    r.MPercLucroBrt = calculo::percentualDoItem(f[F::MMargemBrtLcr], f[F::MValorDaVenda]);
    r.MPercLucroOpe = calculo::percentualDoItem(f[F::MMargemOpLcr], f[F::MValorDaVenda]);
  }
  r.MAquisicao = FRound(2, f[F::MAquisicao]);
  r.MValorDaVenda = FRound(2, f[F::MValorDaVenda]);
  r.MQtdeVendida = FRound(2, f[F::MQtdeVendida]);
  r.MOperacional = FRound(2, f[F::MOperacional]);
  r.MCustoParcVd = FRound(2, f[F::MCustoParcVd]);
  r.MComissao = FRound(2, f[F::MComissao]);
  r.MImpostos = FRound(2, f[F::MImpostos]);
  r.MDescontoPV = FRound(2, f[F::MDescontoPV]);
  r.MTxCondPag = FRound(2, f[F::MTxEmissaoBoleto]);
  r.MOutros = FRound(2, f[F::MOutros]);
  r.MCustoTotVd = FRound(2, f[F::MCustoTotVd]);
  r.MMargemBrtLcr = FRound(2, f[F::MMargemBrtLcr]);
  r.MMargemOpLcr = FRound(2, f[F::MMargemOpLcr]);
  r.MPercLucroBrt = FRound(2, r.MPercLucroBrt);
  r.MPercLucroOpe = FRound(2, r.MPercLucroOpe);
}

}  // namespace margivo
