// margivo-report on doubtful input: values that would once have given a
// report that looks right (a branch that does not exist, a period with no
// day in it, an option value out of range) end the run with status 2 naming
// what to mend, and the settings file's lenient reading says on stderr which
// rule it applied.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include "tests/support/testenv.h"
#include "tests/test_report_apoio.h"

namespace margivo {
namespace {

using test::kPedidos;
using test::ReportTest;

TEST_F(ReportTest, EntradaDuvidosaSaiComDois) {
  abre();
  QTemporaryDir pasta;
  const auto arquivo = [&](const char* nome, const QString& secao) {
    const QString caminho = pasta.path() + "/" + nome;
    test::writeFileBytes(caminho, test::arquivoIni(db_->path(), secao).toUtf8());
    return caminho;
  };
  const QString datasInvertidas =
      arquivo("datas-invertidas.ini", "Periodo=9\nDataInicial=25/02/2024\nDataFinal=01/02/2024\n");
  const QString filialAusente = arquivo("filial-ausente.ini", "Empresa=99\nPeriodo=2\n");
  const struct {
    const char* nome;
    QStringList argumentos;
    QStringList partes;
  } casos[] = {
      {"--mostra-pedidos fora de 0 a 2",
       {"--mostra-pedidos", "5"},
       {"--mostra-pedidos", "\"5\"", "0 (faturados), 1 (gravados) ou 2 (todos)"}},
      {"--mostra-pedidos que nao e numero", {"--mostra-pedidos", "todos"}, {"\"todos\""}},
      {"datas invertidas",
       {"--config", datasInvertidas},
       {"\"DataInicial\" (25/02/2024)", "\"DataFinal\" (01/02/2024)", datasInvertidas}},
      {"Empresa nao cadastrada",
       {"--config", filialAusente},
       {"Filial 99 não cadastrada", "\"Empresa\"", filialAusente}},
      {"--empresa nao cadastrada", {"--empresa", "99"}, {"Filial 99 não cadastrada", "--empresa"}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    esperaErro(roda(caso.argumentos + QStringList{"--today", "2024-02-14", "--format", "json"}), 2,
               caso.partes);
  }
}

// In the settings file a MostraPedidos outside 0-2 counts every order, and
// the run says on stderr that it read it so.
TEST_F(ReportTest, MostraPedidosForaDeZeroADoisNoArquivoContaTodosEAvisa) {
  abre(kPedidos, "Empresa=01\nPeriodo=2\nMostraPedidos=5\n");
  const test::Execucao e = roda({"--today", "2024-02-14", "--format", "json"});
  ASSERT_EQ(e.status, 0) << e.erros.toStdString();
  EXPECT_EQ(e.json()["rows"].toInt(), 2);  // the invoiced order and the recorded one
  const QString aviso = QString::fromUtf8(e.erros);
  for (const QString& parte : {QStringLiteral("\"5\""), QStringLiteral("\"MostraPedidos\""),
                               home_.iniPath(), QStringLiteral("todos os pedidos")})
    EXPECT_TRUE(aviso.contains(parte)) << aviso.toStdString();
}

}  // namespace
}  // namespace margivo
