// How a refresh reads its period: the two ways - the whole period
// (TLeituraCompleta) or only what changed since the refresh before
// (TAtualizacaoIncremental) - behind one interface, with the values they
// share.
#pragma once

#include <QDate>
#include <QString>

#include "engine/contexto.h"
#include "engine/figuras.h"
#include "gadget/dados/resultado.h"

namespace margivo {

class Database;

// What a reading is made for: two readings that differ in any of these
// cannot take figures from one another.
struct ChaveLeitura {
  QString banco, usuario;
  QString Empresa, MostraPedidos;
  QDate Data1, Data2, hoje;
  // What the refresh hands every engine call besides the rows (its
  // percentages and installments; the document and option vary by call).
  EntradaCalculo entrada;
  bool guardarItens = false;
  bool operator==(const ChaveLeitura&) const = default;
};

// One reading of the period, as the refresh asks for it.
struct PedidoLeitura {
  // The refresh's attachment. REQUIRES: attached for the reading's length.
  Database& banco;
  ChaveLeitura chave;
  // The password of chave.usuario, for a second attachment of the same
  // database (the base the next refresh compares with is read on one).
  QString senha;
  const OpcoesAtualizacao& opcoes;

  // The engine's context for this reading.
  TContextoCalculo contexto() const { return {&banco, chave.Empresa, chave.hoje}; }
  // The engine's input for a call with option `opcao` on the order path.
  EntradaCalculo entrada(const QString& opcao) const {
    EntradaCalculo e = chave.entrada;
    e.VfOrcamentoOuPedido = QStringLiteral("Ped");
    e.VfOpcaoDeCalculo = opcao;
    return e;
  }
};

// What a reading leaves: the refresh's figures (the line calculated last)
// and its result's counts, totals and, when asked, items.
class TLeituraPeriodo {
 public:
  virtual ~TLeituraPeriodo() = default;
  // Reads and calculates the period in a snapshot of its own. `figuras` come
  // in as the refresh's figures before it and leave as the last call left
  // them; `resultado`'s rows, calls, totals, items and `incremental` are
  // written. False when this way cannot give the period's figures (nothing
  // is then written; another way is to read it). Throws DatabaseError,
  // CalculationError and what the progress callback throws.
  virtual bool le(const PedidoLeitura& pedido, FigurasItem& figuras,
                  ResultadoAtualizacao& resultado) = 0;
};

}  // namespace margivo
