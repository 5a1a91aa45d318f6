// The main failures' texts with a Firebird messages file whose wording is
// not the client's own (as a translated or newer client's would be): the
// user reads the same Portuguese sentences, chosen from the engine's codes,
// and the details show the other wording.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "framework/firebirdroot.h"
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

}  // namespace
}  // namespace margivo
