// The eight figures of the panel, once: what each is called on the face and
// in the report, what its tooltip explains, and how its value and its text
// are made from a refresh's running totals. The face, its tooltips and the
// report all walk this table.
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "engine/figuras.h"
#include "gadget/dados/resultado.h"

namespace margivo {

struct FiguraPainel {
  // The value label's name on the face ("lblValorVendaFat").
  const char* rotulo;
  // The block the figure sits in on the face ("Faturamento", "Custos"; empty
  // for the totals band) and its title there (UTF-8).
  const char* bloco;
  const char* titulo;
  // What the figure is, for a store manager (UTF-8).
  const char* explicacao;
  // "R$" (money) or "%" (a share of the period's sale, in percent).
  const char* unidade;
  // The total the figure shows; a share of the sale is that total divided by
  // the period's sale total.
  double (*total)(const TotaisRentabilidade&);
  bool percentualDaVenda;
  // Where a refresh writes its text.
  std::optional<QString> ResultadoAtualizacao::*texto;
};

extern const std::array<FiguraPainel, 8> kFigurasPainel;

// The figure's value for the period's totals `t`. Throws ArithmeticError for
// a share of a sale total of 0 (the error names the figure): a period whose
// orders add up to no sale has no such share, never an infinite or undefined
// figure.
double valorDaFigura(const FiguraPainel& figura, const TotaisRentabilidade& t);

// Writes the eight texts of `t` into `resultado`, in the table's order
// (money and percentages alike in the pattern "#,###0.00"). A sale total of
// 0 writes the money figures before the first share and throws as
// valorDaFigura.
void escreveFiguras(const TotaisRentabilidade& t, ResultadoAtualizacao& resultado);

// Sets the eight texts to 0 in their pattern (0,00 under Brazilian settings).
void limpaFiguras(ResultadoAtualizacao& resultado);

}  // namespace margivo
