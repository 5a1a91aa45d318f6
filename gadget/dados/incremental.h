// The profitability gadget's refresh that reads only what changed: after a
// refresh that read the whole period, the next ones re-read only the orders
// whose records changed since the one before, calculate only their items, and
// apply every other order's calls again from memory, in the order-items
// query's order, to rebuild the totals exactly.
//
// The whole period is read instead (and the memory made anew) when:
//  - there is no memory, or the previous refresh failed;
//  - the settings, the period, the database or the day counted as today
//    changed (a figure may depend on today: the receivables' base date);
//  - the memory is an hour old;
//  - something that can change every figure changed: a record of the small
//    tables the calculation reads (payment conditions, cards and agreements,
//    financing, sellers, products, costs, the parameter tables) or the
//    database's description of its tables (TMonitorAlteracoes);
//  - records disappeared where the counts cannot tell from which order, or
//    the changed orders are so many that reading the whole period is the
//    cheaper way;
//  - a changed order's rows cannot be placed among the others as the
//    database orders them (TMemoriaAtualizacao);
//  - anything fails on the way: the whole period is then read in the same
//    snapshot, so its figures, or its error, are those of a full refresh.
//
// It is one of the two ways a refresh reads its period (TLeituraPeriodo),
// and records the other one, the whole period's reading, for the next
// refresh (TRegistroLeitura).
//
// A memory is not kept at all while it does not pay (compensa): the look at
// what changed scans the order tables' recent records whatever the period,
// so a short period over a long history (a day of a busy year) reads faster
// whole, through its indexes, than from memory.
#pragma once

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <atomic>
#include <map>
#include <optional>

#include "engine/contribuicao.h"
#include "gadget/dados/alteracoes.h"
#include "gadget/dados/leituracompleta.h"
#include "gadget/dados/memoria.h"

namespace margivo {

class TAtualizacaoIncremental final : public TLeituraPeriodo, public TRegistroLeitura {
 public:
  // What a memory was made for: a refresh that differs in any of these
  // reads the whole period.
  using Chave = ChaveLeitura;
  // How long a memory serves before the whole period is read again.
  static constexpr qint64 kValidadeMs = 60 * 60 * 1000;

  TAtualizacaoIncremental();
  ~TAtualizacaoIncremental() override;
  TAtualizacaoIncremental(const TAtualizacaoIncremental&) = delete;
  TAtualizacaoIncremental& operator=(const TAtualizacaoIncremental&) = delete;

  // Whether the memory can serve a refresh with this key now (it may still
  // find, reading the database, that the whole period is to be read).
  bool podeServir(const Chave& chave) const;

  // --- The refresh from memory (TLeituraPeriodo).

  // Gives the period's figures from memory and the orders changed since the
  // previous refresh, in a snapshot of its own. False when the whole period
  // is to be read instead (see the top): nothing is then written, and the
  // memory is dropped when it cannot serve again. Whatever fails on the way
  // makes it false too (the whole period's reading then gives its figures,
  // or its error); only the progress callback's exception and the end of
  // the snapshot pass through.
  bool le(const PedidoLeitura& pedido, FigurasItem& figuras,
          ResultadoAtualizacao& resultado) override;

  // --- A refresh that reads the whole period records it (TRegistroLeitura).

  // Starts reading, on an attachment and a thread of their own, what the
  // next refresh compares with; false (and the memory dropped) when that
  // attachment cannot be made.
  bool preparaRegistro(const PedidoLeitura& pedido) override;
  // Forgets the memory and makes `dm`'s calls record into it, with the
  // record counts per order its period look-ups find; with
  // `figurasCompletas` every call keeps all its figures (the refresh lists
  // them).
  void iniciaRegistro(TdmRentabilidade& dm, bool figurasCompletas) override;
  Query::RowObserver observaLinhas() override { return memoria_.observaLinhas(); }
  void aoAbrirItens() override;
  void registraProduto(const Query& qry) override { memoria_.registraProduto(qry, contribuicao_); }
  void registraFrete(const Query& qry) override { memoria_.registraFrete(qry, contribuicao_); }
  // Checks the memory and keeps it, for refreshes with `chave`, with what
  // the next refresh compares with. A memory that cannot serve, or a base
  // that could not be read, is dropped.
  void concluiRegistro(const ChaveLeitura& chave, const FigurasItem& figuras,
                       const ResultadoAtualizacao& resultado) override;

  // The tables whose records the refresh counts per key itself (from its
  // period look-ups), for TMonitorAlteracoes::LeituraParalela.
  static QSet<QString> tabelasContadasAParte();

  // Drops the memory (and a base being read): the next refresh reads the
  // whole period.
  void esquece() noexcept;
  // The same, from any thread, also while a refresh uses the memory: the
  // next refresh reads the whole period (after a save of the settings).
  void pedeLeituraCompleta() noexcept { leituraCompleta_ = true; }

  // --- Whether a memory pays.

  // An incremental refresh that costs less than this never counts as too
  // dear, however cheap the whole period is (the default of
  // setCustoDesprezivelMs).
  static constexpr qint64 kCustoDesprezivelMs = 50;
  // False after an incremental refresh with `chave` cost more than twice the
  // last full read of the period (and more than kCustoDesprezivelMs): the
  // refreshes with that key then read the whole period without recording
  // it, until a full read costs at least half what that incremental refresh
  // did (the period grew). A new key (other settings, another day) starts
  // afresh.
  bool compensa(const Chave& chave) const;
  // After each refresh with `chave`: how long it took, from memory or not.
  void registraCusto(const Chave& chave, bool incremental, qint64 ms);

  // Changes the negligible cost (tests that compare refreshes from memory
  // on small databases, whatever their timing; the default is
  // kCustoDesprezivelMs).
  void setCustoDesprezivelMs(qint64 ms) noexcept { custoDesprezivelMs_ = ms; }

  // Changes how long a memory serves (tests; the default is kValidadeMs).
  void setValidadeMs(qint64 ms) noexcept { validadeMs_ = ms; }

  // The reason the last refresh read the whole period (empty after one
  // from memory), for diagnostics.
  QString motivoCompleta() const { return motivo_; }
  // Bytes the memory holds, roughly.
  std::size_t bytes() const noexcept;

 private:
  // The refresh from memory inside le()'s snapshot. Throws DatabaseError,
  // CalculationError or TOrdemDesconhecida when a step fails.
  bool atualiza(const PedidoLeitura& pedido, FigurasItem& figuras, ResultadoAtualizacao& resultado);
  // Re-reads the orders `velhos` of the memory and the new keys `aLer`,
  // then makes the freight calls of their CODPEDIDOs again.
  void substitui(const PedidoLeitura& pedido, TdmRentabilidade& dm,
                 std::vector<std::uint32_t> velhos, std::vector<QStringList> aLer);
  // The memory's orders to read again among the changed keys, and the keys
  // that name no order of the memory.
  void separaAlterados(const std::vector<QStringList>& chaves,
                       std::vector<std::uint32_t>& daMemoria,
                       std::vector<QStringList>& novos) const;
  // Forgets the memory, leaving a base being read as it is.
  void limpa() noexcept;

  // What the refresh from memory left, to give again when nothing changed:
  // the totals, counts and the figures of the last call, which do not
  // depend on the figures the gadget came with once a call computed the
  // line's percentages.
  struct Resultado {
    bool valido = false;
    TotaisRentabilidade totais;
    FigurasItem figuras;
    int linhas = 0, chamadasProduto = 0, chamadasFrete = 0;
  };
  Resultado ultimo_;

  TMemoriaAtualizacao memoria_;
  TMonitorAlteracoes monitor_;
  // The base being read beside a recorded refresh, until it concludes.
  std::optional<TMonitorAlteracoes::LeituraParalela> base_;
  std::map<QString, TMonitorAlteracoes::Contagens> contagens_;
  TContribuicaoChamada contribuicao_;
  Chave chave_;
  QElapsedTimer idade_;
  qint64 validadeMs_ = kValidadeMs;
  // The costs compensa() weighs, for refreshes with chaveCusto_ (-1: none
  // measured yet).
  Chave chaveCusto_;
  qint64 msCompleta_ = -1, msIncremental_ = -1;
  qint64 custoDesprezivelMs_ = kCustoDesprezivelMs;
  bool valida_ = false;
  std::atomic<bool> leituraCompleta_{false};
  QString motivo_;
};

}  // namespace margivo
