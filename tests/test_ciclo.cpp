// The refresh loop the panel and the report share (TCicloAtualizacao)
// through a real server, behind a proxy whose connections can be frozen: a
// server that stops answering in the middle of a refresh costs that refresh
// a bounded wait, the failure says so, and the next refresh attaches anew
// and shows the same figures.
#include "gadget/dados/ciclo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <chrono>
#include <exception>
#include <memory>

#include "framework/base/regional.h"
#include "framework/db/database.h"
#include "framework/sessao/conexao.h"
#include "framework/sessao/config.h"
#include "gadget/dados/errosatualizacao.h"
#include "sampledb/sampledb.h"
#include "tests/support/fbserver.h"
#include "tests/support/freezingproxy.h"
#include "tests/support/testenv.h"

namespace margivo {
namespace {

const QDate kHoje(2026, 3, 18);

TEST(CicloAtualizacao, UmServidorQueParaDeResponderCustaUmaEsperaLimitadaEAProximaReconecta) {
  setRegionalSettings(RegionalSettings::brazilian());
  const test::FbServer servidor = test::FbServer::fromStateFile();
  ASSERT_TRUE(servidor.error.isEmpty()) << servidor.error.toStdString();
  const QString caminho = QStringLiteral("%1/ciclo_%2.fdb")
                              .arg(servidor.dataDir)
                              .arg(QCoreApplication::applicationPid());
  {
    Database dono;
    sampledb::createDatabase(dono, servidor.servidor() + u':' + caminho, servidor.user,
                             servidor.password);
    sampledb::DemoOptions opcoes;
    opcoes.items = 2000;
    opcoes.today = kHoje;
    sampledb::generateDemoData(dono, opcoes);
  }
  auto proxy = std::make_unique<test::FreezingProxy>(servidor.port.toInt());
  ASSERT_NE(proxy->port(), 0);

  test::TestConfigHome home;
  home.writeIniText(QStringLiteral("[Configuracoes]\nLocRem=R\nProtocolo=0\n"
                                   "Servidor=127.0.0.1/%1\nCaminhoBanco=%2\nUsuario=%3\n"
                                   "Senha=%4\n\n[Trovesk]\nEmpresa=01\nPeriodo=3\n"
                                   "MostraPedidos=2\n")
                        .arg(proxy->port())
                        .arg(caminho, servidor.user, servidor.password));
  TConfig config(QStringLiteral("Trovesk"));
  config.CarregarIni();
  config.InstanciaVariaveis(QStringLiteral("VQM"));
  TConexao conexao;
  conexao.setConfiguracao(config.LocRem, config.Protocolo, config.Servidor, config.CaminhoBanco,
                          config.Usuario, config.Senha);
  ASSERT_NO_THROW(conexao.conectarBanco());

  TCicloAtualizacao ciclo(conexao);
  ResultadoAtualizacao antes;
  ASSERT_NO_THROW(ciclo.atualiza(config, kHoje, antes));
  ASSERT_GT(antes.rows, 0);

  // The server goes silent on the connection in use; a short bound for this
  // refresh only (the others, on a slow machine, may take their time).
  proxy->congelaAtuais();
  const auto limite = std::chrono::milliseconds(1500);
  ciclo.setLimiteSemResposta(limite);
  ResultadoAtualizacao mudo;
  QElapsedTimer relogio;
  relogio.start();
  std::exception_ptr erro;
  try {
    ciclo.atualiza(config, kHoje, mudo);
  } catch (...) {
    erro = std::current_exception();
  }
  const qint64 decorrido = relogio.elapsed();
  ASSERT_TRUE(erro) << "a refresh on a silent connection succeeded";
  try {
    std::rethrow_exception(erro);
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.facts().check, DatabaseError::Check::NoAnswer) << e.message().toStdString();
    EXPECT_FALSE(e.facts().attaching);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not a DatabaseError: " << e.what();
  }
  EXPECT_GE(decorrido, limite.count());
  EXPECT_LT(decorrido, 30000) << "not a bounded wait";
  const MensagemErro mensagem = descreveErroDaAtualizacao(erro, &config);
  EXPECT_TRUE(mensagem.texto.contains(QStringLiteral("parou de responder por")))
      << mensagem.texto.toStdString();
  EXPECT_TRUE(mensagem.texto.contains(QStringLiteral("porta %1").arg(proxy->port())))
      << mensagem.texto.toStdString();
  EXPECT_TRUE(ciclo.reconecta());
  ciclo.setLimiteSemResposta(std::chrono::seconds(TCicloAtualizacao::kSemRespostaSegundos));

  // The next refresh lets the dead connection go and attaches anew (a new
  // connection through the proxy passes): the same figures as before.
  ResultadoAtualizacao depois;
  ASSERT_NO_THROW(ciclo.atualiza(config, kHoje, depois));
  EXPECT_EQ(depois.rows, antes.rows);
  EXPECT_EQ(depois.lblValorVendaFat, antes.lblValorVendaFat);
  EXPECT_EQ(depois.lblValorRtbOper, antes.lblValorRtbOper);
  EXPECT_FALSE(ciclo.reconecta());
  conexao.desconectarBanco();
  // The frozen connection goes with the proxy; then the file can go.
  proxy.reset();
  Database dono;
  dono.attach(servidor.servidor() + u':' + caminho, servidor.user, servidor.password);
  dono.drop();
}

}  // namespace
}  // namespace margivo
