// The report tool run as its own process for the tests: a database file
// with the refresh tests' rows, a settings file at the default location, the
// run's status and output, and the check of an error run.
#pragma once

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

#include "tests/support/testdb.h"
#include "tests/support/testenv.h"
#include "tests/test_refresh_pedidos.h"

namespace margivo::test {

struct Execucao {
  int status = -1;
  QByteArray saida;
  QByteArray erros;
  QJsonObject json() const { return QJsonDocument::fromJson(saida).object(); }
};

inline QSet<QString> chaves(const QJsonObject& objeto) {
  const QStringList lista = objeto.keys();
  return QSet<QString>(lista.begin(), lista.end());
}

// Branch 01: an invoiced order of 1 000.00 (cost 850.00) and a recorded one of
// 100.00 with freight 5 in February 2024; branch 02: one invoiced order of
// 40.00 in March 2024.
inline const QString kPedidos = pedido("01", "V", "100", "2024-02-10", "S", 0, 1000, 25) +
                                item("01", "V", "100", 1, "P1", "1", 10, 100) +
                                pedido("01", "V", "101", "2024-02-12", "N", 5, 100) +
                                item("01", "V", "101", 1, "P3", "1", 1, 100) +
                                pedido("02", "V", "200", "2024-03-02", "S", 0, 40) +
                                item("02", "V", "200", 1, "P3", "1", 4, 10);

class ReportTest : public ::testing::Test {
 protected:
  // The database file (left detached: the tool opens it in its own process,
  // and the embedded engine lets one process at a time hold a file) and a
  // settings file for it at the default location.
  void abre(const QString& pedidos = kPedidos,
            const QString& secaoGadget = "Empresa=01\nPeriodo=2\nMostraPedidos=2\n") {
    db_ = std::make_unique<TestDatabase>(kParametros + pedidos);
    db_->database().detach();
    home_.writeIniText(arquivoIni(db_->path(), secaoGadget));
  }

  // `prepara` adjusts the process before it starts (where its stdout goes);
  // `firebird`, when given, is the Firebird root (FIREBIRD) the tool's client
  // library reads its configuration from.
  Execucao roda(const QStringList& argumentos, const QByteArray& locale = "pt_BR.UTF-8",
                const std::function<void(QProcess&)>& prepara = {},
                const QString& firebird = QString()) {
    QProcess processo;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("LC_ALL", QString::fromLatin1(locale));
    if (!firebird.isEmpty()) ambiente.insert("FIREBIRD", firebird);
    processo.setProcessEnvironment(ambiente);
    if (prepara) prepara(processo);
    processo.start(QStringLiteral(MARGIVO_REPORT_PATH), argumentos);
    Execucao execucao;
    if (!processo.waitForFinished(120000)) {
      ADD_FAILURE() << "margivo-report did not finish: " << processo.errorString().toStdString();
      processo.kill();
      processo.waitForFinished();
      return execucao;
    }
    execucao.status = processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1;
    execucao.saida = processo.readAllStandardOutput();
    execucao.erros = processo.readAllStandardError();
    return execucao;
  }

  // Exit status 1 or 2 with the message on stderr and, as JSON, on stdout.
  void esperaErro(const Execucao& e, int status, const QStringList& partes) {
    EXPECT_EQ(e.status, status) << e.erros.toStdString();
    const QString mensagem = QString::fromUtf8(e.erros).trimmed();
    EXPECT_FALSE(mensagem.isEmpty());
    const QJsonObject json = e.json();
    EXPECT_EQ(chaves(json), QSet<QString>{"error"}) << e.saida.toStdString();
    EXPECT_EQ(json.value("error").toString(), mensagem);
    for (const QString& parte : partes) {
      EXPECT_TRUE(mensagem.contains(parte))
          << "missing \"" << parte.toStdString() << "\" in " << mensagem.toStdString();
    }
  }

  TestConfigHome home_;
  std::unique_ptr<TestDatabase> db_;
};

}  // namespace margivo::test
