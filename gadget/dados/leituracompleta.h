// The refresh that reads the whole period: the order-items query of the
// period, every item through the engine (the product pass), then the freight
// of every order once (the freight pass), in one snapshot.
//
// A recorder (TRegistroLeitura) may follow the reading: it is told when the
// snapshot is about to start, gets the module and every call as it is made,
// and concludes after the snapshot ended. The incremental refresh records
// the period that way for the next refresh; the reading knows nothing else
// of it.
#pragma once

#include <QSet>
#include <QString>
#include <QtGlobal>

#include "framework/db/query.h"
#include "gadget/dados/leitura.h"

namespace margivo {

class TdmRentabilidade;

class TRegistroLeitura {
 public:
  virtual ~TRegistroLeitura() = default;
  // Before the reading's snapshot starts. False: this reading is not
  // recorded (the rest is then not called).
  virtual bool preparaRegistro(const PedidoLeitura& pedido) = 0;
  // The reading's module is made, before it reads the period's look-ups.
  virtual void iniciaRegistro(TdmRentabilidade& dm, bool figurasCompletas) = 0;
  // The observer to set on the order-items query before it opens (it reads
  // each row as it is fetched, on the read-ahead's thread).
  virtual Query::RowObserver observaLinhas() = 0;
  // The order-items query is about to open.
  virtual void aoAbrirItens() = 0;
  // After each call, on the row it was made on.
  virtual void registraProduto(const Query& qry) = 0;
  virtual void registraFrete(const Query& qry) = 0;
  // After the snapshot ended, with the reading's figures and result.
  virtual void concluiRegistro(const ChaveLeitura& chave, const FigurasItem& figuras,
                               const ResultadoAtualizacao& resultado) = 0;
};

class TLeituraCompleta final : public TLeituraPeriodo {
 public:
  // `registro` (may be null) records the readings of the fast path;
  // borrowed, REQUIRES: it outlives the readings.
  explicit TLeituraCompleta(TRegistroLeitura* registro = nullptr) : registro_(registro) {}

  // Always reads the period (true) or throws.
  bool le(const PedidoLeitura& pedido, FigurasItem& figuras,
          ResultadoAtualizacao& resultado) override;

  // How long the last reading took, without waiting for what it recorded.
  qint64 custoMs() const noexcept { return custoMs_; }

 private:
  // The one place where a row meets the engine: one call with `entrada` on
  // the current row of `qry`, its figures into the totals and, when asked,
  // into the result's items.
  void calcularLinha(const PedidoLeitura& pedido, TdmRentabilidade& dm, const Query& qry,
                     const EntradaCalculo& entrada, FigurasItem& figuras,
                     ResultadoAtualizacao& resultado);
  // Both passes over rows kept in memory (the reference path).
  void passes(const PedidoLeitura& pedido, Query& qry, TdmRentabilidade& dm, FigurasItem& figuras,
              ResultadoAtualizacao& resultado);
  // The same passes over a forward-only query (the fast path).
  void passesEmFluxo(const PedidoLeitura& pedido, Query& qry, TdmRentabilidade& dm,
                     FigurasItem& figuras, ResultadoAtualizacao& resultado);

  TRegistroLeitura* registro_;
  // Set while a reading records its calls.
  bool registrando_ = false;
  qint64 custoMs_ = 0;
};

// Whether the freight pass calculates the freight at the current row of
// `qry` (the first row met of its order); records the order as met. An
// order is known by its CODPEDIDO alone, compared without regard to case, so
// of two orders sharing a number only the first gets its freight.
bool CalculaFrete(const Query& qry, QSet<QString>& PedidosVerificados);

}  // namespace margivo
