// The main failures' texts with a Firebird messages file whose wording is
// not the client's own (as a translated or newer client's would be): the
// user reads the same Portuguese sentences, chosen from the engine's codes,
// and the details show the other wording.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "framework/sessao/firebirdroot.h"
#include "tests/support/testenv.h"
#include "tests/test_falhas_principais.h"

namespace margivo {
namespace {

// Points the client library at a copy of the system's firebird.msg whose
// phrases of test::kRedacoes are reworded. The client reads FIREBIRD_MSG
// when it is loaded, which in this program is after this set-up.
class MensagensComOutraRedacao : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const QString original = PrivateFirebirdRoot::systemRoot() + QStringLiteral("/firebird.msg");
    QByteArray bytes = test::readFileBytes(original);
    ASSERT_FALSE(bytes.isEmpty()) << "no messages file at " << original.toStdString();
    for (const test::Redacao& r : test::kRedacoes) {
      const QByteArray antes(r.original);
      // The same length: the file's index keeps pointing at its texts.
      const QByteArray depois = QByteArray(r.outra).leftJustified(antes.size(), ' ');
      ASSERT_EQ(depois.size(), antes.size()) << r.outra;
      ASSERT_TRUE(bytes.contains(antes)) << r.original;
      bytes.replace(antes, depois);
    }
    test::writeFileBytes(dir_.filePath(QStringLiteral("firebird.msg")), bytes);
    qputenv("FIREBIRD_MSG", QFile::encodeName(dir_.path()));
    test::redacaoAlterada = true;
  }

 private:
  QTemporaryDir dir_;
};

const auto* const kAmbiente = ::testing::AddGlobalTestEnvironment(new MensagensComOutraRedacao);

TEST(FalhasPrincipais, MesmoTextoComOutraRedacaoDoFirebird) { test::VerificaFalhasPrincipais(); }

#ifdef MARGIVO_REPORT_PATH
// The report tool, run with the client's own messages file and with the
// other one, on a calculation that meets a missing table: the same first
// line, the Portuguese sentence; below it the engine's words as each file
// has them.
TEST(FalhasPrincipais, RelatorioComOutraRedacaoDoFirebird) {
  using test::item;
  using test::pedido;
  // Commissions count, but the sellers' table is missing.
  test::TestDatabase db(test::kParametros +
                        pedido("01", "V", "100", "2024-02-10", "S", 0, 1000, 25) +
                        item("01", "V", "100", 1, "P1", "1", 10, 100) + "DROP TABLE VENDEND;\n");
  db.database().detach();
  QTemporaryDir pasta;
  const QString ini = pasta.filePath(QStringLiteral("ConfigGadGet.Ini"));
  test::writeFileBytes(
      ini, test::arquivoIni(db.path(), "Empresa=01\nPeriodo=2\nMostraPedidos=2\n").toUtf8());
  const auto roda = [&](bool outraRedacao) {
    QProcess processo;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    if (!outraRedacao) ambiente.remove(QStringLiteral("FIREBIRD_MSG"));
    processo.setProcessEnvironment(ambiente);
    processo.start(
        QStringLiteral(MARGIVO_REPORT_PATH),
        {QStringLiteral("--config"), ini, QStringLiteral("--today"), QStringLiteral("2024-02-14")});
    EXPECT_TRUE(processo.waitForFinished(120000)) << processo.errorString().toStdString();
    EXPECT_EQ(processo.exitCode(), 1);
    return QString::fromUtf8(processo.readAllStandardError()).split(u'\n');
  };
  const QStringList propria = roda(false);
  const QStringList outra = roda(true);
  ASSERT_GE(propria.size(), 2);
  ASSERT_GE(outra.size(), 2);
  EXPECT_EQ(outra[0].toStdString(),
            QStringLiteral("Não foi possível calcular a rentabilidade do pedido 100 (filial 01, "
                           "tipo V), produto P1, ao ler \"comissão\": o banco não tem a tabela "
                           "VENDEND, que o programa lê. Confira se o caminho (CaminhoBanco) em %1 "
                           "aponta para o banco do ERP.")
                .arg(ini)
                .toStdString());
  EXPECT_EQ(propria[0].toStdString(), outra[0].toStdString());
  EXPECT_TRUE(propria.join(u'\n').contains(QStringLiteral("Table unknown")));
  EXPECT_TRUE(outra.join(u'\n').contains(QStringLiteral("Tabela sumida")));
}
#endif

}  // namespace
}  // namespace margivo
