// The catalogue of the tables a refresh reads against what a refresh really
// reads: a full refresh on sample databases with every kind of payment,
// under every cost policy, on the fast and the reference path, with every
// statement it runs recorded. A statement that reads a table the catalogue
// does not list, or lists as not read under that policy, is a table whose
// changes the incremental refresh would not see.
#include <gtest/gtest.h>

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <map>

#include "engine/consultas/tabelas.h"
#include "framework/base/regional.h"
#include "framework/db/database.h"
#include "framework/db/query.h"
#include "gadget/dados/leituracompleta.h"
#include "sampledb/sampledb.h"

namespace margivo {
namespace {

const QDate kHoje(2024, 6, 15);

// Every relation of the database (the ERP's tables and the system's), upper
// case.
QSet<QString> relacoes(Database& banco) {
  QSet<QString> r;
  Query q(&banco);
  q.sql() << QStringLiteral("SELECT RDB$RELATION_NAME AS NOME FROM RDB$RELATIONS");
  q.open();
  for (; !q.eof(); q.next()) r.insert(q.fieldByName("NOME").asString().trimmed().toUpper());
  return r;
}

// The relations a statement's text names: every identifier that is the name
// of one (a column named like a table would show here too, and then be read
// as a table - the safe side).
QSet<QString> tabelasDe(const QString& sql, const QSet<QString>& existentes) {
  static const QRegularExpression identificador(QStringLiteral("[A-Za-z_][A-Za-z0-9_$]*"));
  QSet<QString> r;
  for (auto it = identificador.globalMatch(sql); it.hasNext();) {
    const QString nome = it.next().captured().toUpper();
    if (existentes.contains(nome)) r.insert(nome);
  }
  return r;
}

struct Caso {
  int tipoCusto;
  bool caminhoRapido;
};

TEST(CatalogoDeTabelas, UmaAtualizacaoSoLeTabelasDoCatalogo) {
  setRegionalSettings(RegionalSettings::brazilian());
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  std::map<QString, int> vistas;  // every table read, over every case
  for (const int tipoCusto : {1, 2, 3, 4, 5}) {
    const QString arquivo = pasta.path() + QStringLiteral("/custo%1.fdb").arg(tipoCusto);
    {
      Database criacao;
      sampledb::createDatabase(criacao, arquivo);
      sampledb::DemoOptions opcoes;
      opcoes.items = 400;
      opcoes.today = kHoje;
      opcoes.tipoCusto = tipoCusto;
      opcoes.gerarRecDataFatura = QStringLiteral("S");
      sampledb::generateDemoData(criacao, opcoes);
    }
    for (const bool caminhoRapido : {true, false}) {
      SCOPED_TRACE(testing::Message() << "TipoCusto " << tipoCusto
                                      << (caminhoRapido ? ", fast path" : ", reference path"));
      Database banco;
      banco.attach(arquivo, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
      const QSet<QString> existentes = relacoes(banco);
      QStringList instrucoes;
      banco.setStatementObserver([&](const QString& sql) { instrucoes << sql; });
      banco.setReusesStatements(caminhoRapido);

      OpcoesAtualizacao opcoes;
      opcoes.caminhoRapido = caminhoRapido;
      EntradaCalculo entrada;
      entrada.VfVlrParcelas.assign(7, 0.0);
      entrada.VfDtParcelas.assign(7, 0.0);
      const PedidoLeitura pedido{
          banco,
          {arquivo, QStringLiteral("SYSDBA"), QStringLiteral("01"), QStringLiteral("2"),
           QDate(kHoje.year(), 1, 1), kHoje, kHoje, entrada, false},
          QStringLiteral("masterkey"),
          opcoes};
      FigurasItem figuras;
      ResultadoAtualizacao resultado;
      TLeituraCompleta leitura;
      ASSERT_NO_THROW(leitura.le(pedido, figuras, resultado));
      ASSERT_GT(resultado.rows, 0);
      banco.setStatementObserver({});

      for (const QString& sql : instrucoes) {
        for (const QString& tabela : tabelasDe(sql, existentes)) {
          ++vistas[tabela];
          const TabelaErp* t = tabelaDoCatalogo(tabela.toLatin1().constData());
          ASSERT_NE(t, nullptr) << "the refresh reads " << tabela.toStdString()
                                << ", which the catalogue does not list, in:\n"
                                << sql.toStdString();
          EXPECT_NE(t->vinculo, VinculoTabela::Orcamento)
              << tabela.toStdString() << " is read by a refresh:\n"
              << sql.toStdString();
          EXPECT_TRUE(lidaSob(*t, tipoCusto))
              << tabela.toStdString() << " is read under this cost policy:\n"
              << sql.toStdString();
        }
      }
    }
  }
  // The statements were seen and their tables found: every kind of record
  // the figures depend on was read by some case.
  for (const char* tabela : {"PEDIDOC", "PEDIDOI", "PRODUTO", "ENCEFAT", "CONDPAG", "PRETERC",
                             "DOCUREC", "FINANCIAMENTO", "CONVENCEFAT", "PARCPEDC", "MVGERAL",
                             "COMPPROD", "CUSTOGERENCIAL", "VENDEND", "PARAPDV", "PARATLM"})
    EXPECT_GT(vistas[QLatin1String(tabela)], 0) << tabela << " was never read";
}

}  // namespace
}  // namespace margivo
