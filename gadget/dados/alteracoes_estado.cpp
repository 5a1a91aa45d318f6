// The change watch's reading of one snapshot's state: the tables it reads
// (from the catalogue of the tables a refresh reads), the snapshot's
// identity, the small tables, the order headers per day and the orders'
// tables counted per key, with the records written from X on.
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "framework/base/funcoes.h"
#include "framework/db/database.h"
#include "framework/db/query.h"
#include "gadget/dados/alteracoes_p.h"
#include "gadget/dados/selecaopedidos.h"

namespace margivo {
namespace monitor {

const std::vector<TabelaDoPedido>& tabelasDosPedidos() {
  static const std::vector<TabelaDoPedido> tabelas = [] {
    std::vector<TabelaDoPedido> r;
    for (const TabelaErp& t : catalogoDeTabelas()) {
      switch (t.vinculo) {
        case VinculoTabela::Pedido:
        case VinculoTabela::Pagamento:
        case VinculoTabela::Documento:
        case VinculoTabela::Venda:
        case VinculoTabela::Grade: {
          QStringList colunas;
          for (const char* c : t.chave)
            if (c != nullptr) colunas << QLatin1String(c);
          r.push_back({t.nome, colunas, t.vinculo});
          break;
        }
        default:
          break;
      }
    }
    return r;
  }();
  return tabelas;
}

std::vector<TabelaPequena> tabelasPequenas(int tipoCusto) {
  std::vector<TabelaPequena> r;
  for (const TabelaErp& t : catalogoDeTabelas()) {
    const bool pequena = t.vinculo == VinculoTabela::Geral || t.vinculo == VinculoTabela::Descricao;
    if (pequena && lidaSob(t, tipoCusto)) r.push_back({t.nome, t.porEmpresa});
  }
  return r;
}

bool movimentosContam(int tipoCusto) {
  for (const TabelaErp& t : catalogoDeTabelas())
    if (t.vinculo == VinculoTabela::Grade) return lidaSob(t, tipoCusto);
  return false;
}

void juntaContagens(std::vector<std::pair<quint64, std::uint32_t>>& contagens) {
  std::sort(contagens.begin(), contagens.end());
  std::size_t n = 0;
  for (std::size_t i = 0; i < contagens.size(); ++i) {
    if (n > 0 && contagens[n - 1].first == contagens[i].first)
      contagens[n - 1].second += contagens[i].second;
    else
      contagens[n++] = contagens[i];
  }
  contagens.resize(n);
}

QStringList nomesDasTabelas(int tipoCusto) {
  QStringList nomes;
  for (const TabelaDoPedido& t : tabelasDosPedidos()) nomes << QLatin1String(t.nome);
  for (const TabelaPequena& t : tabelasPequenas(tipoCusto)) nomes << QLatin1String(t.nome);
  return nomes;
}

// A key as the database compares it, hashed.
template <typename Partes>
quint64 hashDasPartes(const Partes& partes) {
  size_t h = 0x4d617267u;
  for (QStringView p : partes) h = qHashMulti(h, semBrancosFinais(p));
  return h;
}
quint64 hashChave(const QStringList& partes) { return hashDasPartes(partes); }
quint64 hashChave(std::initializer_list<QStringView> partes) { return hashDasPartes(partes); }

// A code compared loosely - no blanks anywhere, no letter case - to find
// the orders a record may belong to: more orders than the database would
// match, never fewer.
QString solta(const QString& s) {
  QString r = s;
  r.remove(u' ');
  return r.toCaseFolded();
}

// The configured branch matches a key's branch as the database compares
// them; every branch when none is configured.
bool daEmpresa(const QString& empresa, const QString& Empresa) {
  return Empresa.isEmpty() || semBrancosFinais(empresa) == semBrancosFinais(Empresa);
}

// The orders the order-items query selects, as one condition on PEDIDOC,
// and its parameters.
QString selecao(const TMonitorAlteracoes::Periodo& p) {
  return selecaoPedidos(p.Empresa, p.MostraPedidos, p.Data1, p.Data2).lines.join(u' ');
}
void ligaSelecao(Query& q, const TMonitorAlteracoes::Periodo& p) {
  selecaoPedidos(p.Empresa, p.MostraPedidos, p.Data1, p.Data2).bind(q);
}

// Which of `tabelas` exist, in one look at the database's description.
QSet<QString> existentes(Database& banco, const QStringList& tabelas) {
  QSet<QString> r;
  if (tabelas.isEmpty()) return r;
  QStringList nomes;
  for (const QString& t : tabelas) nomes << u'\'' + t + u'\'';
  Query q(&banco);
  q.sql()
      << QStringLiteral(
             "SELECT RDB$RELATION_NAME AS MGV_NOME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
             "(%1)")
             .arg(nomes.join(QStringLiteral(", ")));
  q.open();
  for (; !q.eof(); q.next()) r.insert(q.fieldByName("MGV_NOME").asString().trimmed());
  return r;
}

void leIdentidade(Database& banco, Estado& e) {
  Query q(&banco);
  q.sql() << QStringLiteral(
      "SELECT T.MON$OLDEST_ACTIVE AS MGV_ANTIGA, T.MON$TRANSACTION_ID AS MGV_TRANSACAO,"
      " D.MON$CREATION_DATE AS MGV_CRIACAO FROM MON$TRANSACTIONS T CROSS JOIN MON$DATABASE D"
      " WHERE T.MON$TRANSACTION_ID = CURRENT_TRANSACTION");
  q.open();
  if (q.isEmpty()) throw DatabaseError(QStringLiteral("MON$TRANSACTIONS sem a transação atual"));
  e.X = q.fieldByName("MGV_ANTIGA").asInteger();
  e.transacao = q.fieldByName("MGV_TRANSACAO").asInteger();
  e.criacao = q.fieldByName("MGV_CRIACAO").asDateTime();
}

// The small tables, all in one statement: each one's count, then its
// records written from X on, tagged with the table's place in the list.
// `existem`: the tables that exist, as existentes found them.
void lePequenas(Database& banco, const TMonitorAlteracoes::Periodo& p, qint64 X,
                const QSet<QString>& existem, Estado& e) {
  const std::vector<TabelaPequena> tabelas = tabelasPequenas(p.tipoCusto);
  QStringList nomes;
  for (const TabelaPequena& t : tabelas) nomes << QLatin1String(t.nome);
  QStringList partes;
  bool porEmpresa = false;
  for (std::size_t i = 0; i < tabelas.size(); ++i) {
    const TabelaPequena& t = tabelas[i];
    Estado::Pequena& destino = e.pequenas[nomes[int(i)]];
    destino.existe = existem.contains(nomes[int(i)]);
    if (!destino.existe) continue;
    const bool filtra = t.porEmpresa && !p.Empresa.isEmpty();
    porEmpresa = porEmpresa || filtra;
    const QString filtro = filtra ? QStringLiteral(" AND CODEMPRESA = :Empresa") : QString();
    partes << QStringLiteral(
                  "SELECT %1 AS MGV_TABELA, CAST(NULL AS DOUBLE PRECISION) AS MGV_VERSAO,"
                  " COUNT(*) AS MGV_N FROM %2 WHERE 1 = 1%3")
                  .arg(i)
                  .arg(nomes[int(i)], filtro)
           << QStringLiteral(
                  "SELECT %1, RDB$RECORD_VERSION, CAST(NULL AS INTEGER) FROM %2"
                  " WHERE RDB$RECORD_VERSION >= :MGV_X%3")
                  .arg(i)
                  .arg(nomes[int(i)], filtro);
  }
  if (partes.isEmpty()) return;
  Query q(&banco);
  q.sql() << partes.join(QStringLiteral(" UNION ALL "));
  q.setInteger(QStringLiteral("MGV_X"), X);
  if (porEmpresa) q.setString(QStringLiteral("Empresa"), p.Empresa);
  q.open();
  for (; !q.eof(); q.next()) {
    Estado::Pequena& destino =
        e.pequenas[nomes.value(int(q.fieldByName("MGV_TABELA").asInteger()))];
    const Field versao = q.fieldByName("MGV_VERSAO");
    if (versao.isNull())
      destino.total = q.fieldByName("MGV_N").asInteger();
    else
      destino.versoes.push_back(versao.asInteger());
  }
  for (auto& [nome, t] : e.pequenas) std::sort(t.versoes.begin(), t.versoes.end());
}

// Records written from X on, gathered by key and version.
class Recentes {
 public:
  void adiciona(const QStringList& textos, qint64 versao, std::optional<TDateTime> dia) {
    Estado::Versao v;
    v.chave = hashChave(textos);
    v.versao = versao;
    const QPair<quint64, qint64> k{v.chave, v.versao};
    const auto it = indice_.constFind(k);
    const bool novo = it == indice_.cend();
    if (novo) indice_.insert(k, versoes_.size());
    Estado::Versao& destino = novo ? versoes_.emplace_back(v) : versoes_[*it];
    ++destino.registros;
    if (novo) destino.textos = textos;
    if (dia && (novo || *dia < destino.dia)) destino.dia = *dia;
  }
  std::vector<Estado::Versao> conclui() {
    std::sort(versoes_.begin(), versoes_.end());
    return std::move(versoes_);
  }

 private:
  QHash<QPair<quint64, qint64>, std::size_t> indice_;
  std::vector<Estado::Versao> versoes_;
};

// The records of `t` written from X on, by key and version.
std::vector<Estado::Versao> leRecentes(Database& banco, const TabelaDoPedido& t, qint64 X,
                                       const QString& Empresa) {
  Query q(&banco);
  q.setUnidirectional(true);
  const bool movimentos = t.mapa == Mapa::Grade;
  q.sql() << QStringLiteral("SELECT %1, RDB$RECORD_VERSION AS MGV_VERSAO%2 FROM %3")
                 .arg(t.colunas.join(QStringLiteral(", ")),
                      movimentos ? QStringLiteral(", DT_MOVIMENTO") : QString(),
                      QLatin1String(t.nome))
          << QStringLiteral(" WHERE RDB$RECORD_VERSION >= :MGV_X");
  q.setInteger(QStringLiteral("MGV_X"), X);
  q.open();
  Recentes recentes;
  for (; !q.eof(); q.next()) {
    QStringList textos;
    for (const QString& c : t.colunas) textos << q.fieldByName(c).asString();
    // Another branch's records are not read by this period.
    if (!daEmpresa(textos.first(), Empresa)) continue;
    std::optional<TDateTime> dia;
    if (movimentos) dia = std::floor(q.fieldByName("DT_MOVIMENTO").asDateTime());
    recentes.adiciona(textos, q.fieldByName("MGV_VERSAO").asInteger(), dia);
  }
  return recentes.conclui();
}

// The same records as one text that the count's pass gathers (LIST): each
// record's key columns, its version and (stock movements) its day as a
// number of days, separated by unit separators, the records by record
// separators - characters no code of the ERP holds.
QString listaDeRecentes(const TabelaDoPedido& t) {
  const QString separador = QStringLiteral(" || ASCII_CHAR(31) || ");
  QStringList partes;
  for (const QString& c : t.colunas) partes << QStringLiteral("COALESCE(%1, '')").arg(c);
  partes << QStringLiteral("CAST(RDB$RECORD_VERSION AS VARCHAR(20))");
  if (t.mapa == Mapa::Grade) {
    partes << QStringLiteral(
        "CAST(DATEDIFF(DAY FROM CAST('1899-12-30' AS DATE) TO DT_MOVIMENTO) AS VARCHAR(12))");
  }
  return QStringLiteral(
             ", LIST(IIF(RDB$RECORD_VERSION >= :MGV_X, %1, NULL), ASCII_CHAR(30)) AS"
             " MGV_LISTA")
      .arg(partes.join(separador));
}
std::optional<std::vector<Estado::Versao>> leLista(const TabelaDoPedido& t, const Field& lista) {
  Recentes recentes;
  if (lista.isNull()) return recentes.conclui();
  const bool movimentos = t.mapa == Mapa::Grade;
  const qsizetype colunas = t.colunas.size() + (movimentos ? 2 : 1);
  for (const QString& registro : lista.asString().split(QChar(30))) {
    const QStringList partes = registro.split(QChar(31));
    if (partes.size() != colunas) return std::nullopt;  // a code holding a separator after all
    bool ok = true;
    const qint64 versao = partes[t.colunas.size()].toLongLong(&ok);
    if (!ok) return std::nullopt;
    std::optional<TDateTime> dia;
    if (movimentos) {
      dia = partes.back().toLongLong(&ok);
      if (!ok) return std::nullopt;
    }
    recentes.adiciona(partes.mid(0, t.colunas.size()), versao, dia);
  }
  return recentes.conclui();
}

QString escopo(const QString& Empresa) {
  return Empresa.isEmpty() ? QString() : QStringLiteral(" WHERE CODEMPRESA = :Empresa");
}

// Versions the base holds for a table beyond which a look at the table's
// count alone no longer pays (its statement would list them all).
constexpr std::size_t kVersoesConhecidasMax = 200;

// The distinct versions of some records, sorted.
std::vector<qint64> versoesDe(const std::vector<Estado::Versao>& recentes) {
  std::vector<qint64> v;
  v.reserve(recentes.size());
  for (const Estado::Versao& r : recentes) v.push_back(r.versao);
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// A table's records now (the branch's, when one is configured) and, in the
// same pass, how many of them were written from X on by a transaction other
// than those of `conhecidas` (nullopt when they are too many to list).
//
// `conhecidas` are the versions of the records from X on that a base saw:
// their transactions had ended before its snapshot began and can write no
// more. Every write the base did not see carries a version from X on that is
// not among them, and a deletion lowers the count unless a write comes with
// it. So no such record and the base's count mean the table is as the base
// saw it, its recent records included; the scan that lists them is spared.
//
// With `listar`, the same pass also lists the table's records from X on (all
// of them, known or not), as leRecentes would: a table that changed is then
// not read a second time.
//
// With `selecionados`, the same pass also counts the records the period
// selects (the headers).
Contagem contaNovos(Database& banco, const char* tabela, const QString& Empresa, qint64 X,
                    const std::vector<qint64>& conhecidas, const TabelaDoPedido* listar,
                    const TMonitorAlteracoes::Periodo* selecionados) {
  const bool comNovos = conhecidas.size() <= kVersoesConhecidasMax;
  QString novos = QStringLiteral("RDB$RECORD_VERSION >= :MGV_X");
  if (comNovos && !conhecidas.empty()) {
    QStringList numeros;
    for (const qint64 v : conhecidas) numeros << QString::number(v);
    novos += QStringLiteral(" AND RDB$RECORD_VERSION NOT IN (%1)").arg(numeros.join(u','));
  }
  QString colunas = QStringLiteral("COUNT(*) AS MGV_N");
  if (comNovos) colunas += QStringLiteral(", COUNT(IIF(%1, 1, NULL)) AS MGV_NOVOS").arg(novos);
  if (listar) colunas += listaDeRecentes(*listar);
  if (selecionados) {
    colunas +=
        QStringLiteral(", COUNT(IIF(%1, 1, NULL)) AS MGV_SELECIONADOS").arg(selecao(*selecionados));
  }
  Query q(&banco);
  q.sql() << QStringLiteral("SELECT %1 FROM %2").arg(colunas, QLatin1String(tabela)) +
                 escopo(Empresa);
  if (comNovos || listar) q.setInteger(QStringLiteral("MGV_X"), X);
  if (!Empresa.isEmpty()) q.setString(QStringLiteral("Empresa"), Empresa);
  if (selecionados) ligaSelecao(q, *selecionados);
  q.open();
  Contagem c;
  c.total = q.fieldByName("MGV_N").asInteger();
  if (comNovos) c.novos = q.fieldByName("MGV_NOVOS").asInteger();
  if (listar) c.recentes = leLista(*listar, q.fieldByName("MGV_LISTA"));
  if (selecionados) c.selecionados = q.fieldByName("MGV_SELECIONADOS").asInteger();
  return c;
}

// Records per key of `t` now (the branch's, when one is configured), and
// their total; with `desdeX`, also how many were written from *desdeX on.
std::vector<std::pair<quint64, std::uint32_t>> contaPorChave(Database& banco,
                                                             const TabelaDoPedido& t,
                                                             const QString& Empresa, qint64& total,
                                                             const std::optional<qint64>& desdeX,
                                                             qint64* novos) {
  Query q(&banco);
  q.setUnidirectional(true);
  const QString chave = t.colunas.join(QStringLiteral(", "));
  const QString recentes =
      desdeX ? QStringLiteral(", COUNT(IIF(RDB$RECORD_VERSION >= :MGV_X, 1, NULL)) AS MGV_NOVOS")
             : QString();
  q.sql() << QStringLiteral("SELECT %1, COUNT(*) AS MGV_N%2 FROM %3")
                     .arg(chave, recentes, QLatin1String(t.nome)) +
                 escopo(Empresa) + QStringLiteral(" GROUP BY ") + chave;
  if (!Empresa.isEmpty()) q.setString(QStringLiteral("Empresa"), Empresa);
  if (desdeX) q.setInteger(QStringLiteral("MGV_X"), *desdeX);
  q.open();
  std::vector<std::pair<quint64, std::uint32_t>> contagens;
  total = 0;
  if (novos) *novos = 0;
  QStringList textos;
  for (; !q.eof(); q.next()) {
    textos.clear();
    for (const QString& c : t.colunas) textos << q.fieldByName(c).asString();
    const qint64 n = q.fieldByName("MGV_N").asInteger();
    total += n;
    if (novos && desdeX) *novos += q.fieldByName("MGV_NOVOS").asInteger();
    contagens.emplace_back(hashChave(textos), static_cast<std::uint32_t>(n));
  }
  // Keys the database tells apart that differ only in trailing blanks: one
  // count for both.
  juntaContagens(contagens);
  contagens.shrink_to_fit();
  return contagens;
}

// Records of one key now.
std::uint32_t contaChave(Database& banco, const TabelaDoPedido& t, const QStringList& textos) {
  Query q(&banco);
  QStringList condicoes;
  for (int i = 0; i < t.colunas.size(); ++i)
    condicoes << QStringLiteral("%1 = :MGV_K%2").arg(t.colunas[i]).arg(i);
  q.sql() << QStringLiteral("SELECT COUNT(*) AS MGV_N FROM %1 WHERE ").arg(QLatin1String(t.nome)) +
                 condicoes.join(QStringLiteral(" AND "));
  for (int i = 0; i < t.colunas.size(); ++i)
    q.setString(QStringLiteral("MGV_K%1").arg(i), textos.value(i));
  q.open();
  return static_cast<std::uint32_t>(q.fieldByName("MGV_N").asInteger());
}

std::uint32_t contagemDaChave(const std::vector<std::pair<quint64, std::uint32_t>>& contagens,
                              quint64 chave) {
  const auto it =
      std::lower_bound(contagens.begin(), contagens.end(), std::make_pair(chave, std::uint32_t{0}));
  return it != contagens.end() && it->first == chave ? it->second : 0;
}

// The selected orders per day.
void leDias(Database& banco, const TMonitorAlteracoes::Periodo& p, Estado& e) {
  Query q(&banco);
  q.sql() << QStringLiteral("SELECT PEDIDOC.DATAPEDIDO AS MGV_DIA, COUNT(*) AS MGV_N FROM PEDIDOC")
          << QStringLiteral(" WHERE ") + selecao(p)
          << QStringLiteral(" GROUP BY PEDIDOC.DATAPEDIDO");
  ligaSelecao(q, p);
  q.open();
  e.dias.clear();
  for (; !q.eof(); q.next())
    e.dias[q.fieldByName("MGV_DIA").asDateTime()] = q.fieldByName("MGV_N").asInteger();
}

// The headers: the records from X on and the selected orders per day. With
// `base`, whose X this is, a PEDIDOC as the base saw it is not read again;
// one that changed has its records from X on read, and its days are left to
// the comparison: the orders the period selects now are returned, for it to
// work the days out from the base's and the changed headers and read them
// only when those do not account for that count.
std::optional<qint64> leCabecalhos(Database& banco, const TMonitorAlteracoes::Periodo& p, qint64 X,
                                   Estado& e, const Estado* base) {
  e.cabecalhos.existe = true;
  const Contagem contagem =
      contaNovos(banco, "PEDIDOC", QString(), X,
                 base ? versoesDe(base->cabecalhos.recentes) : std::vector<qint64>{}, nullptr,
                 base ? &p : nullptr);
  e.cabecalhos.total = contagem.total;
  if (base && contagem.novos == 0 && contagem.total == base->cabecalhos.total) {
    e.dias = base->dias;
    e.cabecalhos.recentes = base->cabecalhos.recentes;
    return std::nullopt;
  }
  if (!base) leDias(banco, p, e);
  const std::optional<qint64> selecionados = contagem.selecionados;
  if (contagem.novos == 0 && (!base || base->cabecalhos.recentes.empty())) return selecionados;
  Query q(&banco);
  q.setUnidirectional(true);
  q.sql() << QStringLiteral(
                 "SELECT CODEMPRESA, TIPOPEDIDO, CODPEDIDO, DATAPEDIDO, RDB$RECORD_VERSION AS"
                 " MGV_VERSAO, CASE WHEN ")
          << selecao(p) << QStringLiteral(" THEN 1 ELSE 0 END AS MGV_SELECIONADO FROM PEDIDOC")
          << QStringLiteral(" WHERE RDB$RECORD_VERSION >= :MGV_X");
  ligaSelecao(q, p);
  q.setInteger(QStringLiteral("MGV_X"), X);
  q.open();
  for (; !q.eof(); q.next()) {
    Estado::Versao v;
    v.textos =
        QStringList{q.fieldByName("CODEMPRESA").asString(), q.fieldByName("TIPOPEDIDO").asString(),
                    q.fieldByName("CODPEDIDO").asString()};
    v.chave = hashChave(v.textos);
    v.versao = q.fieldByName("MGV_VERSAO").asInteger();
    v.registros = 1;
    v.selecionado = q.fieldByName("MGV_SELECIONADO").asInteger() == 1;
    v.dia = q.fieldByName("DATAPEDIDO").asDateTime();
    e.cabecalhos.recentes.push_back(v);
  }
  std::sort(e.cabecalhos.recentes.begin(), e.cabecalhos.recentes.end());
  return selecionados;
}

// The keys whose records differ between two lists of recent records.
std::vector<const Estado::Versao*> diferencasDeVersoes(const std::vector<Estado::Versao>& antes,
                                                       const std::vector<Estado::Versao>& agora) {
  std::vector<const Estado::Versao*> r;
  std::size_t i = 0, j = 0;
  while (i < antes.size() || j < agora.size()) {
    if (j == agora.size() || (i < antes.size() && antes[i] < agora[j])) {
      r.push_back(&antes[i++]);
    } else if (i == antes.size() || agora[j] < antes[i]) {
      r.push_back(&agora[j++]);
    } else {
      if (antes[i].registros != agora[j].registros) r.push_back(&agora[j]);
      ++i;
      ++j;
    }
  }
  return r;
}

// The records from the new X on: those of the comparison's scan that the
// next one scans again.
std::vector<Estado::Versao> desdeX(std::vector<Estado::Versao> v, qint64 X) {
  v.erase(std::remove_if(v.begin(), v.end(), [X](const Estado::Versao& r) { return r.versao < X; }),
          v.end());
  return v;
}

}  // namespace monitor

using namespace monitor;

std::unique_ptr<TMonitorAlteracoes::Estado> TMonitorAlteracoes::leEstado(
    Database& banco, const Periodo& periodo, const QSet<QString>& contadasAParte) {
  auto e = std::make_unique<Estado>();
  e->periodo = periodo;
  leIdentidade(banco, *e);
  const QSet<QString> existem = existentes(banco, nomesDasTabelas(periodo.tipoCusto));
  lePequenas(banco, periodo, e->X, existem, *e);
  leCabecalhos(banco, periodo, e->X, *e);
  for (const TabelaDoPedido& t : tabelasDosPedidos()) {
    if (t.mapa == Mapa::Grade && !movimentosContam(periodo.tipoCusto)) continue;
    const QString nome = QLatin1String(t.nome);
    Estado::Tabela& destino = e->tabelas[nome];
    destino.existe = existem.contains(nome);
    if (!destino.existe) continue;
    // The count tells in the same pass whether there are records from X on
    // to list at all: usually none, X being the oldest transaction active.
    qint64 novos = 0;
    if (contadasAParte.contains(nome)) {
      const Contagem c = contaNovos(banco, t.nome, periodo.Empresa, e->X, {});
      destino.total = c.total;
      novos = c.novos.value_or(1);
    } else {
      destino.contagens = contaPorChave(banco, t, periodo.Empresa, destino.total, e->X, &novos);
    }
    if (novos > 0) destino.recentes = leRecentes(banco, t, e->X, periodo.Empresa);
  }
  return e;
}

void TMonitorAlteracoes::leBase(Database& banco, const Periodo& periodo) {
  esquece();
  base_ = leEstado(banco, periodo, {});
}

int TMonitorAlteracoes::leTipoCusto(Database& banco) {
  Query q(&banco);
  q.sql() << QStringLiteral("Select TipoCusto From ParaRentabilidade");
  q.open();
  return static_cast<int>(q.fieldByName("TipoCusto").asInteger());
}

}  // namespace margivo
