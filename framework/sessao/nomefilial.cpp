#include "framework/sessao/nomefilial.h"

#include <optional>
#include <utility>

#include "framework/db/database.h"
#include "framework/db/query.h"
#include "framework/sessao/conexao.h"
#include "framework/sessao/config.h"

namespace margivo {

QString NomeFilial(const QString& CodFilial) {
  return NomeFilial(CodFilial, CaminhoArquivoConfig());
}

QString NomeFilial(const QString& CodFilial, const QString& arquivoConfig) {
  // Declared in this order so that, after an error as well, the query is
  // closed and released first, then the connection (which detaches), then
  // the configuration.
  TConfig Config(QString(), arquivoConfig);
  Config.CarregarIni();
  TConexao Conexao;
  Conexao.setConfiguracao(Config.LocRem, Config.Protocolo, Config.Servidor, Config.CaminhoBanco,
                          Config.Usuario, Config.Senha);
  // One look-up: the database is attached for it alone. The connection's
  // error says what failed; this says why the database was wanted.
  std::optional<ScopedAttachment> emUso;
  try {
    emUso.emplace(Conexao);
  } catch (const DatabaseError& erro) {
    DatabaseError::Facts facts = erro.facts();
    facts.branch = CodFilial;
    throw DatabaseError(
        QStringLiteral("cannot read the name of branch %1: %2").arg(CodFilial, erro.message()),
        erro.kind(), std::move(facts));
  }

  return NomeFilial(CodFilial, emUso->database());
}

QString NomeFilial(const QString& CodFilial, Database& banco) {
  QString result;
  Query qryFilial(&banco);
  qryFilial.sql() << QStringLiteral("SELECT NOMEEMPRESA FROM FILIAIS      ")
                  << QStringLiteral("WHERE FILIAIS.CODEMPRESA = :CodFilial");
  qryFilial.setString(QStringLiteral("CodFilial"), CodFilial);
  qryFilial.open();
  // No row reads as an empty column: the result stays empty.
  const QString nome = qryFilial.fieldByName(QStringLiteral("NOMEEMPRESA")).asString();
  if (!nome.isEmpty()) result = nome;
  qryFilial.close();
  return result;
}

}  // namespace margivo
