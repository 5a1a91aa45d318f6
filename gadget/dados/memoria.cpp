/*
 * Records a reading's product and freight calls in compact form and plays them back. Each row is
 * read into shared orders, products, texts and numbers, either by name from the query or from a
 * queue that a row observer fills as rows are fetched; each call's non-zero figures go into a
 * value pool under a bit mask. Recording runs inicia, then registraProduto for each row and
 * registraFrete for each freight, then conclui, which checks the rows against compara's ranking
 * and each freight against its order's first row; any failed check leaves usavel_ false.
 * removePedidos and concluiSubstituicao swap orders for new rows, fretesACalcular names the
 * freights to redo, and reaplica rebuilds totals and figures.
 */
#include "gadget/dados/memoria.h"

#include <QHash>
#include <QMultiHash>
#include <algorithm>
#include <bit>
#include <deque>
#include <mutex>

#include "framework/db/query.h"

namespace margivo {

using F = TContribuicaoChamada;

namespace {

// The figures a call keeps: those the others do not give (the total cost,
// the margins and the line's own percentages are derived again).
constexpr std::uint16_t kGuardadas = (1u << F::MAquisicao) | (1u << F::MValorDaVenda) |
                                     (1u << F::MQtdeVendida) | (1u << F::MOperacional) |
                                     (1u << F::MCustoParcVd) | (1u << F::MComissao) |
                                     (1u << F::MImpostos) | (1u << F::MDescontoPV) |
                                     (1u << F::MTxEmissaoBoleto) | (1u << F::MOutros);
// Of them, those no total reads: a call keeps them only when it keeps all.
constexpr std::uint16_t kSoDoItem =
    (1u << F::MAquisicao) | (1u << F::MQtdeVendida) | (1u << F::MOperacional);
// Bits 0 to 11 of a mask are figure slots, and expande and the pool walks count figures only
// through `mascara & kFiguras`. So kCompleta and kPercentuaisDoItem must lie above these bits, or
// a flag would be read as a kept figure and shift every value after it.
constexpr std::uint16_t kFiguras = (1u << 12) - 1;

// Compares the bit pattern, so only +0.0 counts as zero: a -0.0 figure is kept and comes back with
// its sign.
bool zero(double v) { return std::bit_cast<std::uint64_t>(v) == 0; }
// Bitwise equality: 0.0 and -0.0 differ, and NaNs with identical bits are equal. The checks that
// use it demand the exact value back, not a close one.
bool iguais(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace

// Every text of the memory in one buffer. Texts that repeat from row to row
// (branches, kinds, sellers, conditions, products, grades) are kept once; an
// order's number is kept as it comes.
class TMemoriaAtualizacao::Textos {
 public:
  // Returns the index of an equal text already kept, or appends it. Several texts may share a
  // hash, so every entry under `h` is compared by content before a new one is added.
  std::uint32_t guarda(QStringView s) {
    const size_t h = qHash(s, 0x6d617267u);
    for (auto it = indice_.constFind(h); it != indice_.cend() && it.key() == h; ++it)
      if (texto(*it) == s) return *it;
    const std::uint32_t i = acrescenta(s);
    indice_.insert(h, i);
    return i;
  }
  // Appends without indexing, so a later guarda of the same text makes a second copy. The new
  // index is the count of texts before it.
  std::uint32_t acrescenta(QStringView s) {
    const std::uint32_t i = static_cast<std::uint32_t>(inicio_.size() - 1);
    buffer_.append(s);
    inicio_.push_back(static_cast<std::uint32_t>(buffer_.size()));
    return i;
  }
  // Text i spans inicio_[i] to inicio_[i+1]. For example, after "ab" and "c" the buffer is "abc"
  // and inicio_ is {0,2,3}, so text 1 is mid(2,1), that is "c".
  QStringView texto(std::uint32_t i) const {
    return QStringView(buffer_).mid(inicio_[i], inicio_[i + 1] - inicio_[i]);
  }
  // An estimate, not an exact count: two bytes per UTF-16 unit, four per offset and a flat 24 per
  // hash entry.
  std::size_t bytes() const {
    return static_cast<std::size_t>(buffer_.capacity()) * 2 + inicio_.capacity() * 4 +
           static_cast<std::size_t>(indice_.size()) * 24;
  }

 private:
  QString buffer_;
  // The leading 0 is the start of text 0, which keeps the text count at size()-1 and every text
  // bounded by two offsets.
  std::vector<std::uint32_t> inicio_{0};
  QMultiHash<size_t, std::uint32_t> indice_;
};

// The header's numbers and dates, each kept once.
class TMemoriaAtualizacao::Valores {
 public:
  // Values are keyed by their bit pattern, so 0.0 and -0.0 get separate slots. Equal indices
  // therefore always mean bitwise-equal values, which compara's shortcut relies on.
  std::uint32_t guarda(double v) {
    const quint64 bits = std::bit_cast<quint64>(v);
    const auto it = indice_.constFind(bits);
    if (it != indice_.cend()) return *it;
    const std::uint32_t i = static_cast<std::uint32_t>(valores_.size());
    valores_.push_back(v);
    indice_.insert(bits, i);
    return i;
  }
  double valor(std::uint32_t i) const { return valores_[i]; }
  std::size_t bytes() const {
    return valores_.capacity() * 8 + static_cast<std::size_t>(indice_.size()) * 24;
  }

 private:
  std::vector<double> valores_;
  QHash<quint64, std::uint32_t> indice_;
};

// Orders by key (a hash of its three texts) and products by code,
// description and grade.
class TMemoriaAtualizacao::Indices {
 public:
  // The null flags take part in the hash beside the texts. Lookups still confirm a match by
  // content and nullness, field by field.
  static size_t chavePedido(QStringView E, bool nuloE, QStringView T, bool nuloT, QStringView P,
                            bool nuloP) {
    return qHashMulti(0x70656469u, nuloE, E, nuloT, T, nuloP, P);
  }
  // Indices into Textos. Because guarda keeps each text once, equal texts give equal indices, and
  // comparing the indices compares the product's texts.
  struct ChaveProduto {
    std::uint32_t CODPROD, DESCRICAO, CODGRADE;
    friend bool operator==(const ChaveProduto&, const ChaveProduto&) = default;
    friend size_t qHash(const ChaveProduto& k, size_t seed = 0) noexcept {
      return qHashMulti(seed, k.CODPROD, k.DESCRICAO, k.CODGRADE);
    }
  };
  // Hash of the order's three texts to order index. Equal hashes can hold different orders, so
  // leChave compares the texts of each candidate.
  QMultiHash<size_t, std::uint32_t> pedidos;
  QHash<ChaveProduto, std::uint32_t> produtos;
};

TMemoriaAtualizacao::TMemoriaAtualizacao() { inicia(); }
TMemoriaAtualizacao::~TMemoriaAtualizacao() = default;

// Starts a recording over: every row, order, text and value is dropped and usavel_ becomes true
// again until a check fails. Resetting fila_ only drops this side's reference; an observer already
// handed out keeps its own queue.
void TMemoriaAtualizacao::inicia(bool figurasCompletas) {
  fila_.reset();
  textos_ = std::make_unique<Textos>();
  numeros_ = std::make_unique<Valores>();
  indices_ = std::make_unique<Indices>();
  produtos_.clear();
  pedidos_.clear();
  linhas_.clear();
  valores_.clear();
  fretes_.clear();
  valoresFretes_.clear();
  novas_.clear();
  valoresNovos_.clear();
  alterados_.clear();
  ultima_.reset();
  ultimoCodProd_.clear();
  ultimaDescricao_.clear();
  ultimaGrade_.clear();
  ultimosNulos_ = 0;
  ultimoProduto_ = Pedido::kNulo;
  figurasCompletas_ = figurasCompletas;
  substituindo_ = false;
  vivos_ = 0;
  usavel_ = true;
}

QString TMemoriaAtualizacao::texto(std::uint32_t indice) const { return vista(indice).toString(); }

QStringView TMemoriaAtualizacao::vista(std::uint32_t indice) const {
  return indice == Pedido::kNulo ? QStringView() : textos_->texto(indice);
}

// A null number reads as 0, so a null freight counts as no freight in fretesACalcular and in the
// header percentages.
double TMemoriaAtualizacao::valor(std::uint32_t indice) const noexcept {
  return indice == Pedido::kNulo ? 0 : numeros_->valor(indice);
}

// A linear scan of living orders whose case-folded CODPEDIDO is among `codigos`. This is the same
// grouping CalculaFrete uses to give each order number one freight.
std::vector<std::uint32_t> TMemoriaAtualizacao::pedidosComCodigo(
    const QSet<QString>& codigos) const {
  std::vector<std::uint32_t> resultado;
  if (codigos.isEmpty()) return resultado;
  for (std::uint32_t i = 0; i < pedidos_.size(); ++i) {
    if (pedidos_[i].vivo && codigos.contains(chaveFrete(pedidos_[i]))) resultado.push_back(i);
  }
  return resultado;
}

// Product rows plus the freight calls still in force. fretes_ can hold entries whose order died or
// had its freight reset to -1; those are not counted.
std::size_t TMemoriaAtualizacao::chamadas() const noexcept {
  std::size_t n = linhas_.size();
  for (const Frete& f : fretes_) n += pedidos_[f.pedido].vivo && pedidos_[f.pedido].frete >= 0;
  return n;
}

// An approximate footprint, using capacities and flat sizes per hash entry.
std::size_t TMemoriaAtualizacao::bytes() const noexcept {
  return textos_->bytes() + numeros_->bytes() + produtos_.capacity() * sizeof(Produto) +
         pedidos_.bytes() + linhas_.bytes() + valores_.bytes() +
         fretes_.capacity() * sizeof(Frete) + valoresFretes_.capacity() * sizeof(double) +
         static_cast<std::size_t>(indices_->pedidos.size()) * 24 +
         static_cast<std::size_t>(indices_->produtos.size()) * 32;
}

// ---------------------------------------------------------------------------
// Keeping and giving back a call's figures.

template <typename Pool>
std::uint16_t TMemoriaAtualizacao::guarda(const TContribuicaoChamada& c, bool completa,
                                          Pool& pool) const {
  // Pushes the kept figures onto `pool` in ascending slot order and sets their bits. A figure is
  // left out when it is outside the chosen set or bitwise zero. For example, if only MValorDaVenda
  // and MImpostos are non-zero, two values are pushed and the mask holds just those two bits, plus
  // kCompleta when the call is kept whole. An incomplete call also drops the kSoDoItem figures.
  std::uint16_t mascara = completa ? kCompleta : 0;
  if (c.percentuaisDoItem) mascara |= kPercentuaisDoItem;
  const std::uint16_t guardadas = completa ? kGuardadas : kGuardadas & ~kSoDoItem;
  for (int i = 0; i < F::kFiguras; ++i) {
    if (!(guardadas & (1u << i)) || zero(c.figuras[i])) continue;
    mascara |= static_cast<std::uint16_t>(1u << i);
    pool.push_back(c.figuras[i]);
  }
  return mascara;
}

// Reads the pool from position `k` in the same ascending slot order guarda wrote, moving `k` past
// each value. Figures not in the mask keep the default of a fresh call. The total percentages are
// rebuilt from the order's header, which is why confere requires them to match the call.
template <typename Pool>
TContribuicaoChamada TMemoriaAtualizacao::expande(std::uint16_t mascara, const Pedido& p,
                                                  const Pool& pool, std::size_t& k) const {
  TContribuicaoChamada c;
  for (int i = 0; i < F::kFiguras; ++i)
    if (mascara & kFiguras & (1u << i)) c.figuras[i] = pool[k++];
  completaFigurasDerivadas(c);
  c.percentuaisDoItem = (mascara & kPercentuaisDoItem) != 0;
  const TPercentuaisTotais totais =
      percentuaisTotaisDoPedido(p.TOTALPEDIDO, valor(p.FRETE), valor(p.VLRACRESCIMO));
  c.percentuaisTotais = totais.calcula;
  c.divisorTotal = totais.divisor;
  return c;
}

// ---------------------------------------------------------------------------
// Recording.

namespace {

// The columns of an order-items row the memory reads.
enum Coluna {
  CODEMPRESA,
  TIPOPEDIDO,
  CODPEDIDO,
  CODVENDEDOR,
  CODPRAZO,
  COMISSAO,
  FRETE,
  VLRACRESCIMO,
  DATAPEDIDO,
  DATAENTREGA,
  TOTALPEDIDO,
  CODPROD,
  DESCRICAO,
  CODGRADE,
  kColunas
};
constexpr const char* kNomes[kColunas] = {
    "CODEMPRESA",  "TIPOPEDIDO", "CODPEDIDO",    "CODVENDEDOR", "CODPRAZO",
    "COMISSAO",    "FRETE",      "VLRACRESCIMO", "DATAPEDIDO",  "DATAENTREGA",
    "TOTALPEDIDO", "CODPROD",    "DESCRICAO",    "CODGRADE"};

}  // namespace

// The keys of the rows read as they were fetched, in order, until the
// reader takes them.
struct TMemoriaAtualizacao::Fila {
  // Guards the queue shared by the fetching thread, which pushes keys, and the reader, which pops
  // them. Column positions are looked up once, on the first fetched row.
  std::mutex mutex;
  std::deque<Chave> chaves;
  int colunas[kColunas] = {};
  bool colunasLidas = false;
};

// Reads one row through `campo`, which maps a Coluna to a Field either by name from the query or
// by position from a fetched row. It finds or creates the row's order and product and returns
// them, together with the header's total percentages and whether this row's total disagrees with
// the header.
template <typename Campo>
TMemoriaAtualizacao::Chave TMemoriaAtualizacao::leChave(const Campo& campo) {
  Textos& t = *textos_;
  const auto texto = [&](const Field& f) {
    return f.isNull() ? Pedido::kNulo : t.guarda(f.asString());
  };
  const auto numero = [this](const Field& f) {
    return f.isNull() ? Pedido::kNulo : numeros_->guarda(f.asFloat());
  };
  const auto dia = [this](const Field& f) {
    return f.isNull() ? Pedido::kNulo : numeros_->guarda(f.asDateTime());
  };

  Chave r;
  Linha& l = r.linha;
  const Field empresa = campo(CODEMPRESA);
  const Field tipo = campo(TIPOPEDIDO);
  const Field pedido = campo(CODPEDIDO);
  const QString E = empresa.asString(), T = tipo.asString(), P = pedido.asString();
  const size_t chave =
      Indices::chavePedido(E, empresa.isNull(), T, tipo.isNull(), P, pedido.isNull());
  // A null field matches only a kNulo index, and a non-null field matches only a kept text equal
  // to it. A null and an empty value are therefore never taken for one another.
  const auto igual = [&t](std::uint32_t indice, const Field& f, const QString& s) {
    return f.isNull() ? indice == Pedido::kNulo : indice != Pedido::kNulo && t.texto(indice) == s;
  };
  std::optional<std::uint32_t> achado;
  for (auto it = indices_->pedidos.constFind(chave);
       it != indices_->pedidos.cend() && it.key() == chave; ++it) {
    const Pedido& q = pedidos_[*it];
    if (igual(q.CODPEDIDO, pedido, P) && igual(q.TIPOPEDIDO, tipo, T) &&
        igual(q.CODEMPRESA, empresa, E)) {
      achado = *it;
      break;
    }
  }
  const Field total = campo(TOTALPEDIDO);
  // The first row of an order fixes its whole header. CODPEDIDO goes through acrescenta, so each
  // order keeps its own copy of its number. During a replacement the new order is listed in
  // alterados_ so that fretesACalcular reconsiders its freight.
  if (!achado) {
    Pedido p;
    p.CODEMPRESA = empresa.isNull() ? Pedido::kNulo : t.guarda(E);
    p.TIPOPEDIDO = tipo.isNull() ? Pedido::kNulo : t.guarda(T);
    p.CODPEDIDO = pedido.isNull() ? Pedido::kNulo : t.acrescenta(P);
    p.CODVENDEDOR = texto(campo(CODVENDEDOR));
    p.CODPRAZO = texto(campo(CODPRAZO));
    p.COMISSAO = numero(campo(COMISSAO));
    p.FRETE = numero(campo(FRETE));
    p.VLRACRESCIMO = numero(campo(VLRACRESCIMO));
    p.DATAPEDIDO = dia(campo(DATAPEDIDO));
    p.DATAENTREGA = dia(campo(DATAENTREGA));
    p.totalNulo = total.isNull();
    // A null total is stored as 0 and flagged, and compara uses the flag to rank it first.
    p.TOTALPEDIDO = total.isNull() ? 0 : total.asFloat();
    l.pedido = static_cast<std::uint32_t>(pedidos_.size());
    pedidos_.push_back(p);
    indices_->pedidos.insert(chave, l.pedido);
    ++vivos_;
    if (substituindo_) alterados_.push_back(l.pedido);
  } else {
    l.pedido = *achado;
  }
  // Every row of an order carries the same header: a key met with another
  // total (two header records of one order) cannot be served from here.
  const Pedido& q = pedidos_[l.pedido];
  // Example: if the order's first row carried a total of 100 and a later row carries 100.5,
  // outroTotal is set and confere marks the memory unusable.
  r.totais = percentuaisTotaisDoPedido(q.TOTALPEDIDO, valor(q.FRETE), valor(q.VLRACRESCIMO));
  r.outroTotal = !iguais(q.TOTALPEDIDO, total.isNull() ? 0 : total.asFloat());

  // Rows come sorted by product and grade: most repeat the previous one's.
  const Field codprod = campo(CODPROD);
  const Field descricao = campo(DESCRICAO);
  const Field grade = campo(CODGRADE);
  const QString CODPROD = codprod.asString(), DESCRICAO = descricao.asString(),
                CODGRADE = grade.asString();
  // Bit 1 stands for a null code, 2 for a null description and 4 for a null grade. Without them, a
  // null field and a non-null one with the same text would look like the same product to the
  // shortcut below.
  const std::uint8_t nulos =
      (codprod.isNull() ? 1 : 0) | (descricao.isNull() ? 2 : 0) | (grade.isNull() ? 4 : 0);
  // ultimoProduto_ is kNulo only before the first row after inicia. A row with the same texts and
  // nulls as the previous one reuses its product without hashing.
  if (ultimoProduto_ == Pedido::kNulo || nulos != ultimosNulos_ || CODPROD != ultimoCodProd_ ||
      CODGRADE != ultimaGrade_ || DESCRICAO != ultimaDescricao_) {
    const Indices::ChaveProduto k{codprod.isNull() ? Pedido::kNulo : t.guarda(CODPROD),
                                  descricao.isNull() ? Pedido::kNulo : t.guarda(DESCRICAO),
                                  grade.isNull() ? Pedido::kNulo : t.guarda(CODGRADE)};
    const auto produto = indices_->produtos.constFind(k);
    if (produto == indices_->produtos.cend()) {
      ultimoProduto_ = static_cast<std::uint32_t>(produtos_.size());
      produtos_.push_back({k.CODPROD, k.DESCRICAO, k.CODGRADE});
      indices_->produtos.insert(k, ultimoProduto_);
    } else {
      ultimoProduto_ = *produto;
    }
    ultimoCodProd_ = CODPROD;
    ultimaDescricao_ = DESCRICAO;
    ultimaGrade_ = CODGRADE;
    ultimosNulos_ = nulos;
  }
  l.produto = ultimoProduto_;
  return r;
}

// Used when there is no queue and for freight rows: reads the current row by column name, then
// checks it against the call.
TMemoriaAtualizacao::Linha TMemoriaAtualizacao::leLinha(const Query& qry,
                                                        const TContribuicaoChamada& c) {
  const Chave k =
      leChave([&qry](Coluna coluna) { return qry.fieldByName(QLatin1StringView(kNomes[coluna])); });
  confere(k, c);
  return k.linha;
}

// expande rebuilds total percentages from the header. A call that used other percentages, or
// another divisor (compared bitwise, and only when they apply), would not replay to the same
// figures.
void TMemoriaAtualizacao::confere(const Chave& k, const TContribuicaoChamada& c) {
  // A call whose total percentages the header does not give cannot be
  // served from here either.
  if (k.outroTotal || k.totais.calcula != c.percentuaisTotais ||
      (k.totais.calcula && !iguais(k.totais.divisor, c.divisorTotal)))
    usavel_ = false;
}

// Each call makes a new queue. The observer holds its own reference, so the queue outlives
// fila_.reset() in conclui or inicia. Keys are pushed in fetch order, which is the order
// registraProduto pops them.
Query::RowObserver TMemoriaAtualizacao::observaLinhas() {
  fila_ = std::make_shared<Fila>();
  return [this, fila = fila_](const FetchedRow& linha) {
    if (!fila->colunasLidas) {
      for (int k = 0; k < kColunas; ++k) {
        fila->colunas[k] = linha.fieldIndex(QLatin1StringView(kNomes[k]));
        // A missing column fails as reading the row would.
        if (fila->colunas[k] < 0) linha.fieldByName(QLatin1StringView(kNomes[k]));
      }
      fila->colunasLidas = true;
    }
    const Chave k = leChave([&](Coluna coluna) { return linha.field(fila->colunas[coluna]); });
    const std::lock_guard trava(fila->mutex);
    fila->chaves.push_back(k);
  };
}

// With a queue, the front key is taken as this call's row, which requires exactly one call per
// fetched row in fetch order. An empty queue means the call's row was never seen, so the memory
// becomes unusable. The three derived figures must come back bitwise equal from
// completaFigurasDerivadas, or the kept figures could not reproduce the call.
void TMemoriaAtualizacao::registraProduto(const Query& qry, const TContribuicaoChamada& c) {
  Linha l;
  if (fila_) {
    // The row as it was read when fetched: the observer saw it, and every
    // row before it, before the reader could reach it.
    std::optional<Chave> k;
    {
      const std::lock_guard trava(fila_->mutex);
      if (!fila_->chaves.empty()) {
        k = fila_->chaves.front();
        fila_->chaves.pop_front();
      }
    }
    if (!k) {
      usavel_ = false;
      return;
    }
    confere(*k, c);
    l = k->linha;
  } else {
    l = leLinha(qry, c);
  }
  // The figures come back from what is kept exactly as the call made them.
  TContribuicaoChamada derivadas = c;
  completaFigurasDerivadas(derivadas);
  for (const int i : {F::MCustoTotVd, F::MMargemBrtLcr, F::MMargemOpLcr})
    if (!iguais(derivadas.figuras[i], c.figuras[i])) usavel_ = false;

  // A row of a replacement goes aside until concluiSubstituicao.
  if (substituindo_) {
    // Replacement rows are kept whole in their own pool, since where they end up, and so which of
    // them is last, is known only after the merge.
    l.mascara = guarda(c, true, valoresNovos_);
    novas_.push_back(l);
    return;
  }
  // Each row is kept when the next one comes, so that the last one keeps
  // all its figures.
  guardaUltima(false);
  // The row is held back one step, so its guarda call knows whether it turned out to be the last
  // row.
  ultima_.emplace(l, c);
}

// A row flushed while others follow loses the kSoDoItem figures unless the recording asked for
// complete figures. For example, with three rows, rows 1 and 2 are kept partly and row 3 is kept
// whole when conclui calls this with true.
void TMemoriaAtualizacao::guardaUltima(bool completa) {
  if (!ultima_) return;
  Linha l = ultima_->first;
  l.mascara = guarda(ultima_->second, completa || figurasCompletas_, valores_);
  linhas_.push_back(l);
  ultima_.reset();
}

// Always reads its row by name, never from the queue. A freight call is always kept whole. Its
// values start at the pool's size before guarda appends them, so each freight's values stay
// contiguous.
void TMemoriaAtualizacao::registraFrete(const Query& qry, const TContribuicaoChamada& c) {
  const Linha l = leLinha(qry, c);
  Pedido& p = pedidos_[l.pedido];
  if (p.frete >= 0) {
    // One freight call per order; a second one cannot be placed.
    usavel_ = false;
    return;
  }
  p.frete = static_cast<std::int32_t>(fretes_.size());
  // The product is recorded so that conclui can check the freight sat on its order's first row.
  Frete f{l.pedido, l.produto, 0, static_cast<std::uint32_t>(valoresFretes_.size())};
  f.mascara = guarda(c, true, valoresFretes_);
  fretes_.push_back(f);
}

// The last held row is flushed whole before anything else. The kept rows must then rank strictly
// ascending under compara, and two rows that rank equal also fail. A pair that cannot be ranked
// because of a non-ASCII text is let through here.
bool TMemoriaAtualizacao::conclui() {
  fila_.reset();
  // The last row keeps all its figures: the gadget is left with them.
  guardaUltima(true);
  if (!usavel_) return false;
  for (std::size_t i = 1; i < linhas_.size(); ++i) {
    try {
      if (compara(linhas_[i - 1], linhas_[i]) >= 0) {
        usavel_ = false;
        return false;
      }
    } catch (const TOrdemDesconhecida&) {
      // Rows this memory cannot order: a replacement that has to place a
      // row between them gives up there.
    }
  }
  // Each freight call on the first row of its order.
  std::vector<bool> visto(pedidos_.size(), false);
  // The first row met of each order must be the row its freight was calculated on, matching
  // CalculaFrete's first-row rule.
  for (std::size_t i = 0; i < linhas_.size(); ++i) {
    const Linha& l = linhas_[i];
    if (visto[l.pedido]) continue;
    visto[l.pedido] = true;
    const Pedido& p = pedidos_[l.pedido];
    if (p.frete >= 0 && fretes_[static_cast<std::size_t>(p.frete)].produto != l.produto) {
      usavel_ = false;
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Ordering.

int TMemoriaAtualizacao::comparaTexto(std::uint32_t a, std::uint32_t b) const {
  // Null sorts before any text. The shorter text is padded with blanks, so "AB" and "AB " compare
  // equal. Any non-ASCII unit on either side makes the pair unrankable and throws
  // TOrdemDesconhecida.
  if (a == b) return 0;
  if (a == Pedido::kNulo) return -1;
  if (b == Pedido::kNulo) return 1;
  const QStringView x = textos_->texto(a), y = textos_->texto(b);
  const qsizetype n = std::max(x.size(), y.size());
  for (qsizetype i = 0; i < n; ++i) {
    // The shorter text goes on as blanks.
    const char16_t cx = i < x.size() ? x[i].unicode() : u' ';
    const char16_t cy = i < y.size() ? y[i].unicode() : u' ';
    // The database compares the stored bytes, which only ASCII shows here.
    if (cx > 0x7f || cy > 0x7f) throw TOrdemDesconhecida();
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  return 0;
}

// The ranking the kept rows follow: product code, then grade. For rows of different orders it goes
// on through the order's header fields in the sequence below, and it ends on the description. Null
// numbers rank first. Two rows of one order are told apart only by product, grade and description.
int TMemoriaAtualizacao::compara(const Linha& a, const Linha& b) const {
  const Pedido& p = pedidos_[a.pedido];
  const Pedido& q = pedidos_[b.pedido];
  const Produto& x = produtos_[a.produto];
  const Produto& y = produtos_[b.produto];
  const auto numero = [](double u, double v, bool nuloU, bool nuloV) {
    if (nuloU || nuloV) return nuloU == nuloV ? 0 : nuloU ? -1 : 1;
    return u < v ? -1 : u > v ? 1 : 0;
  };
  // Equal indices mean bitwise-equal values, so they short-cut to 0. Otherwise the kept values are
  // compared as numbers, so 0.0 and -0.0 rank equal.
  const auto valores = [&](std::uint32_t u, std::uint32_t v) {
    if (u == v) return 0;
    return numero(valor(u), valor(v), u == Pedido::kNulo, v == Pedido::kNulo);
  };
  if (const int r = comparaTexto(x.CODPROD, y.CODPROD)) return r;
  if (const int r = comparaTexto(x.CODGRADE, y.CODGRADE)) return r;
  if (a.pedido != b.pedido) {
    if (const int r = valores(p.COMISSAO, q.COMISSAO)) return r;
    if (const int r = comparaTexto(p.CODVENDEDOR, q.CODVENDEDOR)) return r;
    if (const int r = comparaTexto(p.CODPEDIDO, q.CODPEDIDO)) return r;
    if (const int r = comparaTexto(p.TIPOPEDIDO, q.TIPOPEDIDO)) return r;
    if (const int r = comparaTexto(p.CODEMPRESA, q.CODEMPRESA)) return r;
    if (const int r = valores(p.DATAPEDIDO, q.DATAPEDIDO)) return r;
    if (const int r = valores(p.DATAENTREGA, q.DATAENTREGA)) return r;
    if (const int r = valores(p.FRETE, q.FRETE)) return r;
    if (const int r = comparaTexto(p.CODPRAZO, q.CODPRAZO)) return r;
    if (const int r = numero(p.TOTALPEDIDO, q.TOTALPEDIDO, p.totalNulo, q.totalNulo)) return r;
    if (const int r = valores(p.VLRACRESCIMO, q.VLRACRESCIMO)) return r;
  }
  return comparaTexto(x.DESCRICAO, y.DESCRICAO);
}

// Case-folded CODPEDIDO, the same key CalculaFrete uses, so orders whose numbers differ only in
// case share one freight.
QString TMemoriaAtualizacao::chaveFrete(const Pedido& p) const {
  return texto(p.CODPEDIDO).toCaseFolded();
}

// ---------------------------------------------------------------------------
// Replacing orders.

void TMemoriaAtualizacao::removePedidos(const std::vector<std::uint32_t>& pedidos) {
  // The freight calls of the orders gone so far leave their pool first.
  std::vector<Frete> fretes;
  std::vector<double> valores;
  // Rebuilds the freight pool from the entries still referenced by a living order, copying their
  // values together and rewriting the offsets. For example, with A holding 2 values at 0, an
  // unreferenced B holding 3 at 2 and C holding 1 at 5, the new pool keeps A at 0 and C at 2.
  // Orders removed below leave their entries for the next compaction.
  for (std::uint32_t i = 0; i < pedidos_.size(); ++i) {
    Pedido& p = pedidos_[i];
    if (p.frete < 0) continue;
    if (!p.vivo) {
      p.frete = -1;
      continue;
    }
    Frete f = fretes_[static_cast<std::size_t>(p.frete)];
    const int n = std::popcount(static_cast<unsigned>(f.mascara & kFiguras));
    valores.insert(valores.end(), valoresFretes_.begin() + f.valores,
                   valoresFretes_.begin() + f.valores + n);
    f.valores = static_cast<std::uint32_t>(valores.size() - static_cast<std::size_t>(n));
    p.frete = static_cast<std::int32_t>(fretes.size());
    fretes.push_back(f);
  }
  fretes_ = std::move(fretes);
  valoresFretes_ = std::move(valores);

  // From here, registraProduto sets new rows aside and leChave lists newly created orders in
  // alterados_.
  substituindo_ = true;
  alterados_.clear();
  for (const std::uint32_t i : pedidos) {
    Pedido& p = pedidos_[i];
    if (!p.vivo) continue;
    p.vivo = false;
    p.frete = -1;
    --vivos_;
    const auto texto = [this](std::uint32_t i) {
      return i == Pedido::kNulo ? QStringView() : textos_->texto(i);
    };
    // Removing the order's key from the index makes a later row with the same key create a new
    // order instead of reviving this one.
    indices_->pedidos.remove(
        Indices::chavePedido(texto(p.CODEMPRESA), p.CODEMPRESA == Pedido::kNulo,
                             texto(p.TIPOPEDIDO), p.TIPOPEDIDO == Pedido::kNulo, texto(p.CODPEDIDO),
                             p.CODPEDIDO == Pedido::kNulo),
        i);
    alterados_.push_back(i);
  }
}

// Merges the replacement rows into the kept ones. inicio holds each new row's first value
// position, for example masks with 3, 0 and 2 figures give {0,3,3,5}. The stable sort keeps
// equally ranked new rows in arrival order. The old rows of dead orders are skipped, with their
// values passed over.
void TMemoriaAtualizacao::concluiSubstituicao() {
  substituindo_ = false;
  // The new rows in the database's order: each order's rows came in it, the
  // orders are merged. Their figures travel with them.
  std::vector<std::size_t> inicio(novas_.size() + 1, 0);
  for (std::size_t i = 0; i < novas_.size(); ++i)
    inicio[i + 1] = inicio[i] + static_cast<std::size_t>(std::popcount(
                                    static_cast<unsigned>(novas_[i].mascara & kFiguras)));
  std::vector<std::size_t> ordem(novas_.size());
  for (std::size_t i = 0; i < ordem.size(); ++i) ordem[i] = i;
  TBlocos<Linha> linhas;
  TBlocos<double> valores;
  try {
    std::stable_sort(ordem.begin(), ordem.end(), [this](std::size_t a, std::size_t b) {
      return compara(novas_[a], novas_[b]) < 0;
    });
    const auto nova = [&](std::size_t j) {
      const std::size_t i = ordem[j];
      linhas.push_back(novas_[i]);
      for (std::size_t k = inicio[i]; k < inicio[i + 1]; ++k) valores.push_back(valoresNovos_[k]);
    };
    std::size_t j = 0, k = 0;
    for (std::size_t i = 0; i < linhas_.size(); ++i) {
      const Linha& velha = linhas_[i];
      const int n = std::popcount(static_cast<unsigned>(velha.mascara & kFiguras));
      if (!pedidos_[velha.pedido].vivo) {
        k += static_cast<std::size_t>(n);
        continue;
      }
      while (j < ordem.size()) {
        // A new row that ranks before the old one goes in first; the loop stops at the first new
        // row that ranks after it.
        const int r = compara(novas_[ordem[j]], velha);
        // Two rows the database would have grouped into one: this memory
        // orders differently from it.
        if (r == 0) throw TOrdemDesconhecida();
        if (r > 0) break;
        nova(j++);
      }
      linhas.push_back(velha);
      for (int m = 0; m < n; ++m) valores.push_back(valores_[k++]);
    }
    for (; j < ordem.size(); ++j) nova(j);
  } catch (const TOrdemDesconhecida&) {
    // The kept rows and values stay as they were, but the memory is marked unusable before the
    // exception goes on.
    usavel_ = false;
    throw;
  }
  linhas_ = std::move(linhas);
  valores_ = std::move(valores);
  novas_.clear();
  novas_.shrink_to_fit();
  valoresNovos_.clear();
  valoresNovos_.shrink_to_fit();
}

// Takes the order codes touched since the last replacement, resets the freight of every order
// sharing those codes, and returns, for each code, the order of its first kept row when that
// order's freight is non-zero. This is the choice CalculaFrete makes. alterados_ is cleared, so a
// second call returns nothing.
std::vector<std::uint32_t> TMemoriaAtualizacao::fretesACalcular() {
  QSet<QString> grupos;
  for (const std::uint32_t i : alterados_) grupos.insert(chaveFrete(pedidos_[i]));
  alterados_.clear();
  std::vector<std::uint32_t> resultado;
  if (grupos.isEmpty()) return resultado;
  // The orders of those codes, marked: the rows of the others (every row
  // kept is a living order's since concluiSubstituicao) are passed over
  // without making their code's key.
  std::vector<bool> doGrupo(pedidos_.size());
  for (const std::uint32_t i : pedidosComCodigo(grupos)) {
    pedidos_[i].frete = -1;
    doGrupo[i] = true;
  }
  QSet<QString> vistos;
  // Stops as soon as every code has met its first row.
  for (std::size_t i = 0; i < linhas_.size() && vistos.size() < grupos.size(); ++i) {
    if (!doGrupo[linhas_[i].pedido]) continue;
    const Pedido& p = pedidos_[linhas_[i].pedido];
    const QString chave = chaveFrete(p);
    if (!grupos.contains(chave) || vistos.contains(chave)) continue;
    vistos.insert(chave);
    // The freight is read from the row as a number: a null one is 0.
    if (valor(p.FRETE) != 0) resultado.push_back(linhas_[i].pedido);
  }
  return resultado;
}

// Gives the order of the last product row when that row was kept without all its figures. If any
// freight call is still in force, the freight pass came last and its calls are kept whole, so
// nothing is returned.
std::optional<std::uint32_t> TMemoriaAtualizacao::pedidoDaUltimaChamadaIncompleta() const {
  for (const Frete& f : fretes_)
    if (pedidos_[f.pedido].vivo && pedidos_[f.pedido].frete >= 0) return std::nullopt;
  if (linhas_.empty() || (linhas_.back().mascara & kCompleta)) return std::nullopt;
  return linhas_.back().pedido;
}

// ---------------------------------------------------------------------------
// Giving the figures.

bool TMemoriaAtualizacao::temPercentuaisDoItem() const {
  for (std::size_t i = 0; i < linhas_.size(); ++i)
    if (linhas_[i].mascara & kPercentuaisDoItem) return true;
  for (const Frete& f : fretes_)
    if (pedidos_[f.pedido].vivo && (f.mascara & kPercentuaisDoItem)) return true;
  return false;
}

// The freight calls are replayed in the order their orders' first rows appear, after all product
// rows, as the reading's two passes did. The row counts are derived from what is kept.
void TMemoriaAtualizacao::reaplica(TotaisRentabilidade& t, FigurasItem& f, int& linhas,
                                   int& chamadasProduto, int& chamadasFrete,
                                   std::vector<ItemCalculado>* itens) const {
  t = TotaisRentabilidade{};
  // The freight calls come in the order their orders' first rows are met.
  std::vector<std::uint32_t> ordemFretes;
  if (!fretes_.empty()) {
    std::vector<bool> visto(pedidos_.size(), false);
    for (std::size_t i = 0; i < linhas_.size(); ++i) {
      const std::uint32_t pedido = linhas_[i].pedido;
      if (visto[pedido]) continue;
      visto[pedido] = true;
      if (pedidos_[pedido].frete >= 0)
        ordemFretes.push_back(static_cast<std::uint32_t>(pedidos_[pedido].frete));
    }
  }
  linhas = chamadasProduto = static_cast<int>(linhas_.size());
  chamadasFrete = static_cast<int>(ordemFretes.size());

  const auto figuras = [&](const TContribuicaoChamada& c) { figurasDaChamada(c, f); };
  // The line's own percentages carry over from the last call that computed
  // them: without the list, only that call and the last one are turned into
  // figures.
  std::optional<TContribuicaoChamada> ultima, ultimaComPercentuais;
  const auto aplica = [&](const TContribuicaoChamada& c, std::uint32_t pedido,
                          std::uint32_t produto, bool frete) {
    reaplicaNosTotais(c, t);
    if (itens != nullptr) {
      figuras(c);
      const Pedido& p = pedidos_[pedido];
      itens->push_back(ItemCalculado{frete ? QStringLiteral("Frete") : QStringLiteral("Produto"),
                                     texto(p.CODEMPRESA), texto(p.TIPOPEDIDO), texto(p.CODPEDIDO),
                                     texto(produtos_[produto].CODPROD),
                                     texto(produtos_[produto].CODGRADE), f});
    }
  };
  // Product rows do not store their pool offset: `k` walks valores_ from the start, so rows must
  // be expanded in order and from the first one.
  std::size_t k = 0;
  for (std::size_t i = 0; i < linhas_.size(); ++i) {
    const Linha& l = linhas_[i];
    const TContribuicaoChamada c = expande(l.mascara, pedidos_[l.pedido], valores_, k);
    aplica(c, l.pedido, l.produto, false);
    if (c.percentuaisDoItem) ultimaComPercentuais = c;
    if (i + 1 == linhas_.size()) ultima = c;
  }
  for (const std::uint32_t i : ordemFretes) {
    const Frete& fr = fretes_[i];
    std::size_t v = fr.valores;
    // Each freight call has its own offset into valoresFretes_, so freights can be replayed in any
    // order.
    const TContribuicaoChamada c = expande(fr.mascara, pedidos_[fr.pedido], valoresFretes_, v);
    aplica(c, fr.pedido, fr.produto, true);
    if (c.percentuaisDoItem) ultimaComPercentuais = c;
    ultima = c;
  }
  if (itens == nullptr && ultima) {
    if (ultimaComPercentuais) figuras(*ultimaComPercentuais);
    figuras(*ultima);
  }
}

}  // namespace margivo
