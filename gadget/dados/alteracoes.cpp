// The change watch's comparison of the attachment's current snapshot with
// the base, in named steps (TComparacao below), and the moving on of the
// base once a refresh used a comparison.
#include "gadget/dados/alteracoes.h"

#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "framework/base/funcoes.h"
#include "framework/db/database.h"
#include "framework/db/query.h"
#include "gadget/dados/alteracoes_p.h"
#include "gadget/dados/memoria.h"

namespace margivo {

using namespace monitor;

int TMonitorAlteracoes::Comparacao::alterados() const {
  return static_cast<int>(pedidos.size() + pedidosDaMemoria.size());
}

TMonitorAlteracoes::TMonitorAlteracoes() = default;
TMonitorAlteracoes::~TMonitorAlteracoes() = default;

bool TMonitorAlteracoes::temBase() const noexcept { return base_ != nullptr; }

void TMonitorAlteracoes::esquece() noexcept {
  base_.reset();
  proximo_.reset();
}

std::size_t TMonitorAlteracoes::bytes() const noexcept {
  if (!base_) return 0;
  std::size_t n = 0;
  for (const auto& [nome, t] : base_->tabelas)
    n += t.contagens.capacity() * 16 + t.recentes.capacity() * sizeof(Estado::Versao);
  return n;
}

namespace {

// One comparison of a snapshot with the base, step by step. A step that
// finds the whole period is to be read says why (`completa`); the steps
// after it are not run.
class TComparacao {
 public:
  TComparacao(Database& banco, const TMonitorAlteracoes::Periodo& periodo, const Estado& base,
              const TMemoriaAtualizacao& memoria)
      : banco_(banco),
        periodo_(periodo),
        b_(base),
        memoria_(memoria),
        pedidos_(memoria.pedidos()),
        n_(std::make_unique<Estado>()) {
    n_->periodo = periodo;
  }

  // Runs every step; the state read (for the next base) in `estado`.
  TMonitorAlteracoes::Comparacao executa(std::unique_ptr<Estado>& estado) {
    if (identidade() && pequenas()) {
      cabecalhos();
      if (registrosDosPedidos()) {
        pedidosDosRegistros();
        contaChaves();
        vendasDasGrades();
        std::sort(r_.pedidosDaMemoria.begin(), r_.pedidosDaMemoria.end());
        r_.pedidosDaMemoria.erase(
            std::unique(r_.pedidosDaMemoria.begin(), r_.pedidosDaMemoria.end()),
            r_.pedidosDaMemoria.end());
        estado = std::move(n_);
      }
    }
    return std::move(r_);
  }

 private:
  // Each table's records written or gone since the base.
  struct Leitura {
    const TabelaDoPedido* tabela;
    const Estado::Tabela* antes;
    Estado::Tabela* agora;
    std::vector<const Estado::Versao*> diferencas;
  };

  bool completa(const QString& motivo) {
    r_.completa = true;
    r_.motivo = motivo;
    return false;
  }

  // A database restored or replaced starts its transactions anew; another
  // cost policy reads other tables.
  bool identidade() {
    leIdentidade(banco_, *n_);
    if (n_->criacao != b_.criacao || n_->transacao < b_.X)
      return completa(QStringLiteral("banco de dados recriado"));
    if (periodo_.tipoCusto != b_.periodo.tipoCusto)
      return completa(QStringLiteral("política de custo alterada"));
    return true;
  }

  // The small tables, from the base's X on, as the base read them: any
  // change there changes every figure.
  bool pequenas() {
    existem_ = existentes(banco_, nomesDasTabelas(periodo_.tipoCusto));
    lePequenas(banco_, periodo_, b_.X, existem_, *n_);
    for (const auto& [nome, agora] : n_->pequenas) {
      const auto antes = b_.pequenas.find(nome);
      if (antes == b_.pequenas.end() || antes->second.existe != agora.existe ||
          antes->second.total != agora.total || antes->second.versoes != agora.versoes)
        return completa(QStringLiteral("tabela %1 alterada").arg(nome));
    }
    // The next comparison starts from this snapshot's X.
    for (auto& [nome, t] : n_->pequenas)
      t.versoes.erase(
          std::remove_if(t.versoes.begin(), t.versoes.end(), [&](qint64 v) { return v < n_->X; }),
          t.versoes.end());
    return true;
  }

  // An order whose records changed, listed once.
  void alterado(const QStringList& textos) {
    const quint64 h = hashChave(textos);
    if (!jaListados_.contains(h)) {
      jaListados_.insert(h);
      r_.pedidos.push_back(textos);
    }
  }

  // The memory's order with this key as the database compares it; the
  // index is made when a header changed.
  std::optional<std::uint32_t> pedidoDaChave(quint64 chave) {
    if (!porChaveLido_) {
      porChaveLido_ = true;
      for (std::uint32_t i = 0; i < pedidos_.size(); ++i) {
        const auto& p = pedidos_[i];
        if (!p.vivo) continue;
        porChave_.insert(hashChave({memoria_.vista(p.CODEMPRESA), memoria_.vista(p.TIPOPEDIDO),
                                    memoria_.vista(p.CODPEDIDO)}),
                         i);
      }
    }
    const auto it = porChave_.constFind(chave);
    if (it == porChave_.cend()) return std::nullopt;
    return *it;
  }

  // The headers: the orders selected per day, before and now. A header that
  // disappeared shows as a day with fewer selected orders than the changes
  // explain; that day's orders are read to find which.
  void cabecalhos() {
    const std::optional<qint64> selecionados = leCabecalhos(banco_, periodo_, b_.X, *n_, &b_);
    std::map<TDateTime, qint64> esperado = b_.dias;
    const std::vector<const Estado::Versao*> diferencas =
        diferencasDeVersoes(b_.cabecalhos.recentes, n_->cabecalhos.recentes);
    for (const Estado::Versao* v : diferencas) alterado(v->textos);
    // Each changed header leaves its day (if the memory had its order) and
    // joins its day now (if selected); what is left unexplained is a header
    // that disappeared.
    QSet<quint64> contados;
    for (const Estado::Versao* v : diferencas) {
      if (contados.contains(v->chave)) continue;
      contados.insert(v->chave);
      if (const auto i = pedidoDaChave(v->chave))
        --esperado[memoria_.valor(pedidos_[*i].DATAPEDIDO)];
      const auto agora = std::lower_bound(
          n_->cabecalhos.recentes.begin(), n_->cabecalhos.recentes.end(), *v,
          [](const Estado::Versao& a, const Estado::Versao& c) { return a.chave < c.chave; });
      if (agora != n_->cabecalhos.recentes.end() && agora->chave == v->chave && agora->selecionado)
        ++esperado[agora->dia];
    }
    if (selecionados) {
      // The changed headers account for every selected order counted now:
      // no order the base selected went without a record of it, so the days
      // are the base's with the changes. Otherwise they are read.
      qint64 soma = 0;
      for (const auto& [dia, quantos] : esperado) soma += quantos;
      if (soma == *selecionados) {
        for (const auto& [dia, quantos] : esperado)
          if (quantos != 0) n_->dias[dia] = quantos;
      } else {
        leDias(banco_, periodo_, *n_);
      }
    }
    for (auto& [dia, quantos] : n_->dias) esperado[dia] -= quantos;
    for (const auto& [dia, diferenca] : esperado)
      if (diferenca != 0) pedidosDoDia(dia);
    n_->cabecalhos.recentes = desdeX(std::move(n_->cabecalhos.recentes), n_->X);
  }

  // Reads the day's selected orders: a memory's order of that day missing
  // is gone.
  void pedidosDoDia(TDateTime dia) {
    Query q(&banco_);
    q.sql() << QStringLiteral("SELECT CODEMPRESA, TIPOPEDIDO, CODPEDIDO FROM PEDIDOC")
            << QStringLiteral(" WHERE ") + selecao(periodo_) +
                   QStringLiteral(" AND PEDIDOC.DATAPEDIDO = :MGV_DIA");
    ligaSelecao(q, periodo_);
    q.setDate(QStringLiteral("MGV_DIA"), dia);
    q.open();
    QSet<quint64> presentes;
    for (; !q.eof(); q.next()) {
      presentes.insert(
          hashChave({q.fieldByName("CODEMPRESA").asString(), q.fieldByName("TIPOPEDIDO").asString(),
                     q.fieldByName("CODPEDIDO").asString()}));
    }
    for (std::uint32_t i = 0; i < pedidos_.size(); ++i) {
      const auto& p = pedidos_[i];
      if (!p.vivo || memoria_.valor(p.DATAPEDIDO) != dia) continue;
      const QStringList textos{memoria_.texto(p.CODEMPRESA), memoria_.texto(p.TIPOPEDIDO),
                               memoria_.texto(p.CODPEDIDO)};
      if (!presentes.contains(hashChave(textos))) alterado(textos);
    }
  }

  // The orders' own tables: each counted, and its records from X on listed
  // when it changed.
  bool registrosDosPedidos() {
    for (const TabelaDoPedido& t : tabelasDosPedidos()) {
      if (t.mapa == Mapa::Grade && !movimentosContam(periodo_.tipoCusto)) continue;
      const QString nome = QLatin1String(t.nome);
      const auto antesIt = b_.tabelas.find(nome);
      if (antesIt == b_.tabelas.end())
        return completa(QStringLiteral("tabela %1 sem base").arg(nome));
      const Estado::Tabela& antes = antesIt->second;
      Estado::Tabela& agora = n_->tabelas[nome];
      agora.existe = existem_.contains(nome);
      if (agora.existe) {
        // A table that changed since the last refresh is likely to have
        // changed again (the lines of a store's orders, minute after minute):
        // its records from X on are listed in the same pass as its count.
        // Listing costs a little on every record, so a quiet table is only
        // counted.
        Contagem c = contaNovos(banco_, t.nome, periodo_.Empresa, b_.X, versoesDe(antes.recentes),
                                antes.mudou ? &t : nullptr);
        agora.total = c.total;
        agora.mudou = c.novos != 0 || c.total != antes.total;
        if (!agora.mudou || (c.novos == 0 && antes.recentes.empty()))
          agora.recentes = antes.recentes;  // none written; none of them gone either
        else if (c.recentes)
          agora.recentes = std::move(*c.recentes);
        else
          agora.recentes = leRecentes(banco_, t, b_.X, periodo_.Empresa);
      }
      if (agora.existe != antes.existe)
        return completa(QStringLiteral("tabela %1 criada ou removida").arg(nome));
      if (!agora.existe) continue;
      leituras_.push_back(
          {&t, &antes, &agora, diferencasDeVersoes(antes.recentes, agora.recentes)});
    }
    return true;
  }

  // The memory's orders by their payment documents and sale numbers,
  // compared loosely; made when a payment record changed.
  void indices() {
    if (indicesLidos_) return;
    indicesLidos_ = true;
    for (std::uint32_t i = 0; i < pedidos_.size(); ++i) {
      const auto& p = pedidos_[i];
      if (!p.vivo) continue;
      const QString empresa = memoria_.texto(p.CODEMPRESA);
      const QString pagamento = periodo_.Empresa.isEmpty() ? empresa : periodo_.Empresa;
      const QString numDoc = memoria_.texto(p.TIPOPEDIDO) + memoria_.texto(p.CODPEDIDO);
      porDocumento_.insert(solta(pagamento) + u'|' + solta(numDoc), i);
      if (pagamento != empresa) porDocumento_.insert(solta(empresa) + u'|' + solta(numDoc), i);
      porVenda_.insert(solta(pagamento) + u'|' + solta(memoria_.texto(p.CODPEDIDO)), i);
    }
  }

  // The orders the changed records belong to.
  void pedidosDosRegistros() {
    for (const Leitura& l : leituras_) {
      for (const Estado::Versao* v : l.diferencas) {
        switch (l.tabela->mapa) {
          case Mapa::Pedido:
            alterado(v->textos);
            break;
          case Mapa::Pagamento:
          case Mapa::Documento:
            indices();
            for (const std::uint32_t i :
                 porDocumento_.values(solta(v->textos[0]) + u'|' + solta(v->textos[1])))
              r_.pedidosDaMemoria.push_back(i);
            break;
          case Mapa::Venda:
            indices();
            for (const std::uint32_t i :
                 porVenda_.values(solta(v->textos[0]) + u'|' + solta(v->textos[1])))
              r_.pedidosDaMemoria.push_back(i);
            break;
          default:
            break;
        }
      }
    }
    // Every changed order's key in each table's terms: a record gone from an
    // order that changed elsewhere (a whole order deleted) is counted with it.
    chavesDosPedidos_ = r_.pedidos;
    for (const std::uint32_t i : r_.pedidosDaMemoria) chavesDosPedidos_.push_back(chaveDe(i));
  }

  QStringList chaveDe(std::uint32_t i) const {
    return {memoria_.texto(pedidos_[i].CODEMPRESA), memoria_.texto(pedidos_[i].TIPOPEDIDO),
            memoria_.texto(pedidos_[i].CODPEDIDO)};
  }

  // The keys `deQuem` (orders) have in table `t`.
  std::vector<QStringList> chavesNaTabela(const TabelaDoPedido& t,
                                          const std::vector<QStringList>& deQuem) const {
    std::vector<QStringList> chaves;
    for (const QStringList& k : deQuem) {
      const QString pagamento = periodo_.Empresa.isEmpty() ? k[0] : periodo_.Empresa;
      switch (t.mapa) {
        case Mapa::Pedido:
          chaves.push_back(k);
          break;
        case Mapa::Pagamento:
          chaves.push_back({pagamento, k[1] + k[2]});
          break;
        case Mapa::Documento:
          chaves.push_back({k[0], k[1] + k[2]});
          break;
        case Mapa::Venda:
          chaves.push_back({pagamento, k[2]});
          break;
        default:
          break;
      }
    }
    return chaves;
  }

  static QString chaveDaGrade(const QString& empresa, const QString& produto,
                              const QString& grade) {
    return QStringList{semBrancosFinais(empresa), semBrancosFinais(produto),
                       semBrancosFinais(grade)}
        .join(u'|');
  }

  // Each key with records written or gone, or of an order changed, counted
  // now; the other keys must account for the whole table's count, or the
  // table is counted per key to find the records gone from keys nothing
  // else shows.
  void contaChaves() {
    for (const Leitura& l : leituras_) {
      const TabelaDoPedido& t = *l.tabela;
      std::vector<std::pair<quint64, QStringList>> chaves;
      QSet<quint64> vistas;
      for (const Estado::Versao* v : l.diferencas) {
        if (vistas.contains(v->chave)) continue;
        vistas.insert(v->chave);
        chaves.emplace_back(v->chave, v->textos);
      }
      for (const QStringList& k : chavesNaTabela(t, chavesDosPedidos_)) {
        const quint64 h = hashChave(k);
        if (vistas.contains(h) || !daEmpresa(k[0], periodo_.Empresa)) continue;
        vistas.insert(h);
        chaves.emplace_back(h, k);
      }
      qint64 variacao = 0;
      auto& atualizacoes = n_->atualizacoes[QLatin1String(t.nome)];
      for (const auto& [chave, textos] : chaves) {
        const std::uint32_t contagem = contaChave(banco_, t, textos);
        const std::uint32_t base = contagemDaChave(l.antes->contagens, chave);
        variacao += qint64(contagem) - qint64(base);
        atualizacoes.emplace_back(chave, contagem);
        if (t.mapa == Mapa::Grade) movimentosDaGrade(l, chave, textos, contagem, base);
      }
      if (l.agora->total - l.antes->total != variacao) registrosSumidos(l);
      l.agora->recentes = desdeX(std::move(l.agora->recentes), n_->X);
    }
  }

  // New movements alone (the grade's count grew by as many records as were
  // written) affect the sales from their day on; anything else - a movement
  // changed or gone - every sale of the grade.
  void movimentosDaGrade(const Leitura& l, quint64 chave, const QStringList& textos,
                         std::uint32_t contagem, std::uint32_t base) {
    std::optional<TDateTime> dia;
    qint64 novos = 0;
    bool soNovos = true;
    for (const Estado::Versao* w : l.diferencas) {
      if (w->chave != chave) continue;
      const auto& agora = l.agora->recentes;
      const auto& antes = l.antes->recentes;
      const auto agoraW = std::lower_bound(agora.begin(), agora.end(), *w);
      const auto antesW = std::lower_bound(antes.begin(), antes.end(), *w);
      const bool deAgora = agoraW != agora.end() && !(*w < *agoraW);
      const bool deAntes = antesW != antes.end() && !(*w < *antesW);
      if (!deAgora || deAntes) {
        soNovos = false;
        continue;
      }
      novos += w->registros;
      if (!dia || w->dia < *dia) dia = w->dia;
    }
    if (!soNovos || qint64(contagem) - qint64(base) != novos) dia.reset();
    const QString grade = chaveDaGrade(textos[0], textos[1], textos[2]);
    const auto existente = grades_.constFind(grade);
    if (existente != grades_.cend() && existente->has_value() && dia)
      grades_[grade] = std::min(**existente, *dia);
    else if (existente == grades_.cend() || existente->has_value())
      grades_[grade] = dia;
  }

  // Records gone from keys nothing else shows: the table's count of every
  // key now, against the base's, tells which.
  void registrosSumidos(const Leitura& l) {
    const TabelaDoPedido& t = *l.tabela;
    qint64 total = 0;
    std::vector<std::pair<quint64, std::uint32_t>> agoraPorChave =
        contaPorChave(banco_, t, periodo_.Empresa, total);
    std::map<quint64, qint64> diferenca;
    for (const auto& [chave, quantos] : l.antes->contagens) diferenca[chave] -= quantos;
    for (const auto& [chave, quantos] : agoraPorChave) diferenca[chave] += quantos;
    QSet<quint64> mudaram;
    for (const auto& [chave, d] : diferenca)
      if (d != 0) mudaram.insert(chave);
    // The memory's orders (or grades) with those keys.
    if (t.mapa == Mapa::Grade) {
      memoria_.paraCadaLinha(
          [&](std::uint32_t pedido, const QString& CODPROD, const QString& CODGRADE) {
            const QStringList k{memoria_.texto(pedidos_[pedido].CODEMPRESA), CODPROD, CODGRADE};
            if (mudaram.contains(hashChave(k)))
              grades_[chaveDaGrade(k[0], k[1], k[2])] = std::nullopt;
          });
    } else {
      for (std::uint32_t i = 0; i < pedidos_.size(); ++i) {
        if (!pedidos_[i].vivo) continue;
        for (const QStringList& k : chavesNaTabela(t, {chaveDe(i)}))
          if (mudaram.contains(hashChave(k))) r_.pedidosDaMemoria.push_back(i);
      }
    }
    n_->mapasNovos[QLatin1String(t.nome)] = std::move(agoraPorChave);
  }

  // The sales of the grades whose movements changed.
  void vendasDasGrades() {
    if (grades_.isEmpty()) return;
    std::vector<bool> marcado(pedidos_.size(), false);
    memoria_.paraCadaLinha(
        [&](std::uint32_t pedido, const QString& CODPROD, const QString& CODGRADE) {
          if (marcado[pedido]) return;
          const auto& p = pedidos_[pedido];
          const auto it =
              grades_.constFind(chaveDaGrade(memoria_.texto(p.CODEMPRESA), CODPROD, CODGRADE));
          if (it == grades_.cend()) return;
          if (it->has_value() && std::floor(memoria_.valor(p.DATAPEDIDO)) < **it) return;
          marcado[pedido] = true;
          r_.pedidosDaMemoria.push_back(pedido);
        });
  }

  Database& banco_;
  const TMonitorAlteracoes::Periodo& periodo_;
  const Estado& b_;
  const TMemoriaAtualizacao& memoria_;
  const TBlocos<TMemoriaAtualizacao::Pedido>& pedidos_;
  std::unique_ptr<Estado> n_;
  TMonitorAlteracoes::Comparacao r_;
  QSet<QString> existem_;
  QHash<quint64, std::uint32_t> porChave_;
  bool porChaveLido_ = false;
  QSet<quint64> jaListados_;
  QMultiHash<QString, std::uint32_t> porDocumento_, porVenda_;  // loose keys -> memory's orders
  bool indicesLidos_ = false;
  std::vector<Leitura> leituras_;
  std::vector<QStringList> chavesDosPedidos_;
  // Grades whose movements changed: the earliest day they affect, or none
  // (every day).
  QHash<QString, std::optional<TDateTime>> grades_;
};

}  // namespace

TMonitorAlteracoes::Comparacao TMonitorAlteracoes::compara(Database& banco, const Periodo& periodo,
                                                           const TMemoriaAtualizacao& memoria) {
  if (!base_) {
    Comparacao r;
    r.completa = true;
    r.motivo = QStringLiteral("sem base");
    return r;
  }
  return TComparacao(banco, periodo, *base_, memoria).executa(proximo_);
}

quint64 TMonitorAlteracoes::hashDaChave(const QStringList& textos) { return hashChave(textos); }

void TMonitorAlteracoes::avanca() {
  if (!proximo_ || !base_) return;
  Estado& n = *proximo_;
  // The counts of every key come from the base, those of the keys read now
  // from the comparison.
  for (auto& [nome, agora] : n.tabelas) {
    if (const auto novo = n.mapasNovos.find(nome); novo != n.mapasNovos.end()) {
      agora.contagens = std::move(novo->second);
      continue;
    }
    auto& contagens = base_->tabelas[nome].contagens;
    for (const auto& [chave, quantos] : n.atualizacoes[nome]) {
      const auto it = std::lower_bound(contagens.begin(), contagens.end(),
                                       std::make_pair(chave, std::uint32_t{0}));
      if (it != contagens.end() && it->first == chave)
        it->second = quantos;
      else
        contagens.insert(it, {chave, quantos});
    }
    agora.contagens = std::move(contagens);
  }
  n.atualizacoes.clear();
  n.mapasNovos.clear();
  base_ = std::move(proximo_);
}

}  // namespace margivo
