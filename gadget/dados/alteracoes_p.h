// Internal to the change watch (gadget/dados/alteracoes*.cpp): the tables
// it reads, the state of one snapshot and the statements that read it.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

#include "engine/consultas/tabelas.h"
#include "framework/base/datetime.h"
#include "gadget/dados/alteracoes.h"

namespace margivo {

class Database;
class Query;

// ---------------------------------------------------------------------------
// The state of one snapshot.

struct TMonitorAlteracoes::Estado {
  // A key and one version of its records, with how many records carry it.
  struct Versao {
    quint64 chave = 0;
    qint64 versao = 0;
    int registros = 0;
    QStringList textos;        // the key as the records give it
    TDateTime dia = 0;         // stock movements: the earliest day
    bool selecionado = false;  // headers: the record is of a selected order
    friend bool operator<(const Versao& a, const Versao& b) {
      return a.chave != b.chave ? a.chave < b.chave : a.versao < b.versao;
    }
  };
  struct Tabela {
    bool existe = false;
    qint64 total = 0;
    // Records per key, by key hash (the orders' tables).
    std::vector<std::pair<quint64, std::uint32_t>> contagens;
    // Records written from X on, by key and version.
    std::vector<Versao> recentes;
    // Whether the comparison that made this state found records written
    // since its base: the next one lists them in its first pass.
    bool mudou = false;
  };
  struct Pequena {
    bool existe = false;
    qint64 total = 0;
    std::vector<qint64> versoes;  // from X on, sorted
  };

  Periodo periodo;
  qint64 X = 0;           // oldest transaction active when the snapshot started
  qint64 transacao = 0;   // the snapshot's own transaction
  TDateTime criacao = 0;  // when the database was created
  std::map<QString, Pequena> pequenas;
  Tabela cabecalhos;                  // PEDIDOC, recentes only
  std::map<TDateTime, qint64> dias;   // selected orders per DATAPEDIDO
  std::map<QString, Tabela> tabelas;  // the orders' tables
  // Counts of keys read by a comparison, to be written into the base's, and
  // the tables whose keys it counted all over again.
  std::map<QString, std::vector<std::pair<quint64, std::uint32_t>>> atualizacoes;
  std::map<QString, std::vector<std::pair<quint64, std::uint32_t>>> mapasNovos;
};

namespace monitor {

using Estado = TMonitorAlteracoes::Estado;
// How the records of a table name the order they belong to.
using Mapa = VinculoTabela;

// An order's table as the watch reads it: the key the records are counted
// by (the first column is the branch).
struct TabelaDoPedido {
  const char* nome;
  QStringList colunas;
  Mapa mapa;
};
const std::vector<TabelaDoPedido>& tabelasDosPedidos();

// The small tables whose changes can change every figure, under cost policy
// `tipoCusto`; `porEmpresa`: only the configured branch's records count.
struct TabelaPequena {
  const char* nome;
  bool porEmpresa = false;
};
std::vector<TabelaPequena> tabelasPequenas(int tipoCusto);
// Whether the stock movements count under cost policy `tipoCusto`.
bool movimentosContam(int tipoCusto);
// Sorts counts per key by key and adds up those of one key.
void juntaContagens(std::vector<std::pair<quint64, std::uint32_t>>& contagens);
// Every table a state reads, small and of the orders, by name.
QStringList nomesDasTabelas(int tipoCusto);

// A key as the database compares it, hashed.
quint64 hashChave(const QStringList& partes);
quint64 hashChave(std::initializer_list<QStringView> partes);
// A code compared loosely - no blanks anywhere, no letter case - to find
// the orders a record may belong to: more orders than the database would
// match, never fewer.
QString solta(const QString& s);
// The configured branch matches a key's branch as the database compares
// them; every branch when none is configured.
bool daEmpresa(const QString& empresa, const QString& Empresa);
// The orders the order-items query selects, as one condition on PEDIDOC,
// and its parameters.
QString selecao(const TMonitorAlteracoes::Periodo& p);
void ligaSelecao(Query& q, const TMonitorAlteracoes::Periodo& p);
// Which of `tabelas` exist, in one look at the database's description.
QSet<QString> existentes(Database& banco, const QStringList& tabelas);

// The snapshot's oldest active transaction, its own, and when the database
// was created.
void leIdentidade(Database& banco, Estado& e);
// The small tables' counts and their records' versions from X on.
void lePequenas(Database& banco, const TMonitorAlteracoes::Periodo& p, qint64 X,
                const QSet<QString>& existem, Estado& e);
// The records of `t` written from X on, by key and version.
std::vector<Estado::Versao> leRecentes(Database& banco, const TabelaDoPedido& t, qint64 X,
                                       const QString& Empresa);
std::vector<qint64> versoesDe(const std::vector<Estado::Versao>& recentes);

// One pass over a table: its count, how many of its records from X on were
// written by transactions other than `conhecidas` and, when asked, those
// records listed and the selected orders counted.
struct Contagem {
  qint64 total = 0;
  std::optional<qint64> novos;
  std::optional<std::vector<Estado::Versao>> recentes;
  std::optional<qint64> selecionados;
};
Contagem contaNovos(Database& banco, const char* tabela, const QString& Empresa, qint64 X,
                    const std::vector<qint64>& conhecidas, const TabelaDoPedido* listar = nullptr,
                    const TMonitorAlteracoes::Periodo* selecionados = nullptr);
// The records of `t` per key (sorted by key hash), and its total.
std::vector<std::pair<quint64, std::uint32_t>> contaPorChave(
    Database& banco, const TabelaDoPedido& t, const QString& Empresa, qint64& total,
    const std::optional<qint64>& desdeX = std::nullopt, qint64* novos = nullptr);
// The records of `t` with the key `textos`.
std::uint32_t contaChave(Database& banco, const TabelaDoPedido& t, const QStringList& textos);
std::uint32_t contagemDaChave(const std::vector<std::pair<quint64, std::uint32_t>>& contagens,
                              quint64 chave);
// The selected orders per day.
void leDias(Database& banco, const TMonitorAlteracoes::Periodo& p, Estado& e);
// The headers' records from X on; the count of the selected orders when the
// same pass can give it.
std::optional<qint64> leCabecalhos(Database& banco, const TMonitorAlteracoes::Periodo& p, qint64 X,
                                   Estado& e, const Estado* base = nullptr);
// The versions in one list and not in the other, both ways.
std::vector<const Estado::Versao*> diferencasDeVersoes(const std::vector<Estado::Versao>& antes,
                                                       const std::vector<Estado::Versao>& agora);
std::vector<Estado::Versao> desdeX(std::vector<Estado::Versao> v, qint64 X);

}  // namespace monitor
}  // namespace margivo
