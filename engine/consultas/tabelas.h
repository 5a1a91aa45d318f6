// The ERP tables the profitability refresh reads, once: the order-items
// query, the engine's look-ups and the period loads read these and no other,
// and the change watch of the incremental refresh (gadget/dados/
// alteracoes.h) watches them. A look-up that starts reading a table left out
// here would let the incremental refresh show figures that the table's
// changes made stale; a test runs a full refresh, records every statement it
// runs and holds them to this list.
#pragma once

#include <array>
#include <vector>

namespace margivo {

// How a table's records bear on the figures, and how the change watch tells
// which orders a changed record concerns.
enum class VinculoTabela {
  // The order headers (PEDIDOC): counted per day of the selected orders.
  Cabecalho,
  // Records of one order, keyed CODEMPRESA, TIPOPEDIDO, CODPEDIDO.
  Pedido,
  // Pre-dated cheques: the configured branch (or the order's) and
  // TIPOPEDIDO followed by CODPEDIDO as the document number.
  Pagamento,
  // Receivable documents: the order's branch and TIPOPEDIDO followed by
  // CODPEDIDO as the document number.
  Documento,
  // Financing: the configured branch (or the order's) and CODPEDIDO as the
  // sale number.
  Venda,
  // Stock movements: CODEMPRESA, CODPROD, CODGRADE of the sold grade.
  Grade,
  // A small table any figure may read: a change there changes every figure.
  Geral,
  // The database's own description of its tables: same as Geral.
  Descricao,
  // Read for the panel's text alone (the branch name), by every refresh.
  Texto,
  // Read by the quote path only, never by a refresh.
  Orcamento,
};

// Which cost policies (ParaRentabilidade.TipoCusto) make a refresh read a
// table.
enum class PoliticaTabela {
  Todas,
  DiaDaVenda,    // 2 and 3: the cost of the last movement on or before the sale day
  Gerencial,     // 5: the managerial cost
  NaoGerencial,  // every policy but 5
};

struct TabelaErp {
  const char* nome;  // upper case, as the database names it
  VinculoTabela vinculo;
  // The key the change watch counts records by (the first is the branch);
  // empty entries are null.
  std::array<const char*, 3> chave{};
  // A small table whose records count for the configured branch only.
  bool porEmpresa = false;
  PoliticaTabela politica = PoliticaTabela::Todas;
};

// Every table, the orders' tables first in the order the change watch reads
// them, then the small tables.
const std::vector<TabelaErp>& catalogoDeTabelas();

// Whether a refresh under cost policy `tipoCusto` reads `tabela`.
bool lidaSob(const TabelaErp& tabela, int tipoCusto);

// The table of that name (upper case), or nullptr.
const TabelaErp* tabelaDoCatalogo(const char* nome);

}  // namespace margivo
