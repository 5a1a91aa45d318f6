// What a refresh of the profitability gadget gives (the panel's texts, the
// counts, the totals and, when asked, every engine call) and how it is asked
// for.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "engine/figuras.h"

namespace margivo {

// The name line of a refresh that counts every branch (an empty Empresa),
// and the face's caption there before any refresh.
inline constexpr const char* kTodasAsFiliais = "Todas as Filiais";

// What a refresh has to show. A label text that is empty (nullopt) was not
// written by this refresh and keeps the text it had: every label after a
// failure that came before it, and lblPeriodo for a `Periodo` outside 0-3.
struct ResultadoAtualizacao {
  std::optional<QString> lblNomeFilial, lblPeriodo;
  // The eight figures, named as the panel's labels (gadget/dados/
  // figuraspainel.h lists them).
  std::optional<QString> lblValorVendaFat, lblValorCustoFat, lblValorAquisCusto, lblValorVendaCusto,
      lblValorMrgBruta, lblValorMrgOper, lblValorRtbBruta, lblValorRtbOper;
  // `Empresa` names a branch that is not in the branches table (FILIAIS):
  // lblNomeFilial says "Filial <code> não cadastrada" and the figures are
  // those of no branch at all.
  bool filialNaoCadastrada = false;
  // The period's texts as the settings hold them after the period step.
  QString DataInicial, DataFinal;
  // DataInicial is after DataFinal (a `Periodo` outside 0-3 takes them as
  // the settings hold them): no day is in the period.
  bool datasInvertidas = false;
  int rows = 0;             // rows of the order-items query
  int chamadasProduto = 0;  // engine calls of the product pass
  int chamadasFrete = 0;    // engine calls of the freight pass
  TotaisRentabilidade totais;
  // Every engine call in call order, only when OpcoesAtualizacao::guardarItens.
  std::vector<ItemCalculado> itens;
  // The refresh re-read only what changed since the one before and took the
  // rest from it (OpcoesAtualizacao::incremental); false when it read the
  // whole period. The figures are the same either way.
  bool incremental = false;
};

struct OpcoesAtualizacao {
  // Keep every engine call in ResultadoAtualizacao::itens.
  bool guardarItens = false;
  // The period's look-ups are read ahead in set-based statements, each
  // distinct look-up runs at most once per refresh and is answered from
  // memory afterwards (the refresh reads one snapshot, so the figures are the
  // same), and the order-items rows are read forward only, as they are
  // calculated. Off: every call runs all its look-ups, each statement
  // prepared anew, over rows kept in memory - the reference the fast path is
  // checked against.
  bool caminhoRapido = true;
  // On the fast path, a refresh after a successful one re-reads only the
  // orders whose rows changed since then and takes every other order's
  // figures from it, unless something that can change every figure changed
  // (see TAtualizacaoIncremental). Off: every refresh reads the whole period.
  bool incremental = true;
  // Called as the passes walk the rows: `feitas` of `total` steps, where the
  // total is twice the rows (the product pass, then the freight pass). On
  // the fast path the rows are read as the product pass goes, so until its
  // end `total` is 0 and `feitas` the rows done. Runs on the refreshing
  // thread; it must not touch the database.
  std::function<void(int feitas, int total)> progresso;
};

}  // namespace margivo
