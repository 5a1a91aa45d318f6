/*
 * Describes the panel's eight figures in one table and writes their texts into a
 * ResultadoAtualizacao. Each entry carries its labels and unit, a function that picks its value
 * from the period's totals, whether it is shown as a percentage of the sale, and a member pointer
 * to the text it fills. escreveFiguras walks the table in order, formatting each value;
 * limpaFiguras writes a formatted zero into every text.
 */
#include "gadget/dados/figuraspainel.h"

#include "engine/dmrent.h"
#include "framework/base/regional.h"

namespace margivo {

using T = TotaisRentabilidade;

// The order matters: with a sale total of 0 the first percentage figure throws, so only the two
// "Faturamento" R$ figures before it get written and the rest keep the zeros limpaFiguras left.
const std::array<FiguraPainel, 8> kFigurasPainel{{
    {"lblValorVendaFat", "Faturamento", "Venda (R$)",
     "Venda: valor líquido dos pedidos do período, já com os descontos, em reais.", "R$",
     [](const T& t) { return t.MTotValorDaVenda; }, false, &ResultadoAtualizacao::lblValorVendaFat},
    {"lblValorCustoFat", "Faturamento", "Custo (R$)",
     "Custo: custo total das vendas do período (aquisição, comissões, impostos, custo do prazo "
     "de pagamento e tarifas), em reais.",
     "R$", [](const T& t) { return t.MTotCustoTotVd; }, false,
     &ResultadoAtualizacao::lblValorCustoFat},
    {"lblValorAquisCusto", "Custos", "Aquisição (%)",
     "Aquisição: custo de aquisição das mercadorias vendidas, em percentual da venda.", "%",
     [](const T& t) { return t.MTotCustoParcVd; }, true, &ResultadoAtualizacao::lblValorAquisCusto},
    {"lblValorVendaCusto", "Custos", "Venda (%)",
     "Custo de venda: os demais custos da venda (comissões, impostos, prazo de pagamento e "
     "tarifas), em percentual da venda.",
     "%", [](const T& t) { return t.MTotCustoTotVd - t.MTotCustoParcVd; }, true,
     &ResultadoAtualizacao::lblValorVendaCusto},
    {"lblValorMrgBruta", "", "Mrg. Bruta (R$)",
     "Margem bruta: a venda menos o custo de aquisição das mercadorias, em reais.", "R$",
     [](const T& t) { return t.MTotMargemBrtLcr; }, false, &ResultadoAtualizacao::lblValorMrgBruta},
    {"lblValorMrgOper", "", "Mrg. Oper. (R$)",
     "Margem operacional: a venda menos o custo total da venda, em reais.", "R$",
     [](const T& t) { return t.MTotMargemOpLcr; }, false, &ResultadoAtualizacao::lblValorMrgOper},
    // The period's profitability: its margins over its own sale total. The
    // engine's MTotPercLucroBrt/Ope divide by the total of whichever order it
    // calculated last, which depends on the row order.
    {"lblValorRtbBruta", "", "Rtb. Bruta (%)",
     "Rentabilidade bruta: a margem bruta em percentual da venda.", "%",
     [](const T& t) { return t.MTotMargemBrtLcr; }, true, &ResultadoAtualizacao::lblValorRtbBruta},
    {"lblValorRtbOper", "", "Rtb. Oper. (%)",
     "Rentabilidade operacional: a margem operacional em percentual da venda.", "%",
     [](const T& t) { return t.MTotMargemOpLcr; }, true, &ResultadoAtualizacao::lblValorRtbOper},
}};

double valorDaFigura(const FiguraPainel& figura, const TotaisRentabilidade& t) {
  const double total = figura.total(t);
  if (!figura.percentualDaVenda) return total;
  // The comparison is exact, so only a total of exactly 0 throws; a tiny nonzero total still
  // divides.
  if (t.MTotValorDaVenda == 0) {
    throw ArithmeticError(
        QStringLiteral("Divisão por zero ao calcular \"%1\": o total de venda do período "
                       "(MTotValorDaVenda) é 0")
            .arg(QString::fromUtf8(figura.titulo)),
        QStringLiteral("MTotValorDaVenda"));
  }
  // A gross margin of 250 on a sale of 1000 gives 250 * 100 / 1000 = 25.
  return total * 100 / t.MTotValorDaVenda;
}

void escreveFiguras(const TotaisRentabilidade& t, ResultadoAtualizacao& resultado) {
  // A throw part-way leaves the figures written before it in place.
  for (const FiguraPainel& figura : kFigurasPainel)
    resultado.*figura.texto = formatMoney(valorDaFigura(figura, t));
}

void limpaFiguras(ResultadoAtualizacao& resultado) {
  // The zero is formatted once and copied into all eight texts.
  const QString zero = formatMoney(0);
  for (const FiguraPainel& figura : kFigurasPainel) resultado.*figura.texto = zero;
}

}  // namespace margivo
