// The main failures of the database, each with the exact Portuguese text the
// user reads: a file that does not exist, a server that does not answer, a
// password the server refuses, a missing table or column, a connection the
// server cut and a branch code longer than its column. Two programs run them:
// test_mensagemerro with the client's own messages file, and
// test_mensagens_redacao with one whose wording differs, where the texts must
// stay the same (the sentence is chosen from the engine's codes, never from
// its words) while the details show the other wording.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <exception>
#include <functional>

#include "framework/db/database.h"
#include "framework/db/query.h"
#include "framework/sessao/config.h"
#include "framework/sessao/mensagemerro.h"
#include "tests/support/fbserver.h"
#include "tests/support/testdb.h"
#include "tests/test_refresh_pedidos.h"

namespace margivo::test {

// The engine's words for each failure, as the client's messages file has
// them, and the words test_mensagens_redacao puts in their place (no longer
// than the originals: the file keeps its layout).
struct Redacao {
  const char* original;
  const char* outra;
};
inline constexpr Redacao kRedacoes[] = {
    {"I/O error during", "Falha de E/S em"},
    {"Unable to complete network request", "Pedido de rede sem resposta"},
    {"Your user name and password are not defined", "Usuario ou senha recusados"},
    {"Table unknown", "Tabela sumida"},
    {"Column unknown", "Coluna ausente"},
    {"connection shutdown", "conexao encerrada"},
};

// Set by test_mensagens_redacao once the client reads the other wording.
inline bool redacaoAlterada = false;

struct FalhaPrincipal {
  const char* nome;
  // Fills the settings and returns what the failed operation threw.
  std::function<std::exception_ptr(TConfig&)> falha;
  // The user's text, with %1 for the database file's path.
  const char* texto;
  // Which of kRedacoes the engine's details hold; -1: the program's own
  // words only.
  int redacao;
};

inline std::exception_ptr ErroDaAcao(const std::function<void()>& acao) {
  try {
    acao();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// What a statement threw on a fresh database (with `parametro` as
// :CodFilial); `cortaConexao`: after another attachment ended this one.
inline std::exception_ptr ErroDaConsulta(TConfig& config, const QString& sql,
                                         const QString& parametro = QString(),
                                         bool cortaConexao = false) {
  TestDatabase db(kParametros);
  config.CaminhoBanco = db.path();
  Database banco;
  banco.attach(db.path(), QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
  if (cortaConexao)
    db.exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
  return ErroDaAcao([&] {
    Query q(&banco);
    q.sql() << sql;
    if (!parametro.isEmpty()) q.setString(QStringLiteral("CodFilial"), parametro);
    q.open();
  });
}

inline std::exception_ptr ErroDoAttach(const QString& nome, const QString& senha) {
  return ErroDaAcao([&] {
    Database banco;
    banco.attach(nome, QStringLiteral("SYSDBA"), senha);
  });
}

inline void VerificaFalhasPrincipais() {
  const FbServer servidor = FbServer::fromStateFile();
  ASSERT_TRUE(servidor.error.isEmpty()) << servidor.error.toStdString();
  const QTemporaryDir pasta;
  const char* const kArquivo = "/etc/margivo/ConfigGadGet.Ini";
  const FalhaPrincipal casos[] = {
      {"arquivo que não existe",
       [&](TConfig& c) {
         c.CaminhoBanco = pasta.filePath(QStringLiteral("nada.fdb"));
         return ErroDoAttach(c.CaminhoBanco, QStringLiteral("masterkey"));
       },
       "Não foi possível conectar ao banco de dados \"%1\": o arquivo do banco não foi encontrado "
       "ou não pôde ser aberto. Confira o caminho (CaminhoBanco) na seção [Configuracoes] de "
       "/etc/margivo/ConfigGadGet.Ini e se o arquivo existe.",
       0},
      {"servidor que não responde",
       [](TConfig& c) {
         // Nothing listens on port 1 of this machine.
         c.LocRem = QStringLiteral("R");
         c.Servidor = QStringLiteral("127.0.0.1/1");
         c.CaminhoBanco = QStringLiteral("/dados/erp.fdb");
         return ErroDoAttach(QStringLiteral("127.0.0.1/1:/dados/erp.fdb"),
                             QStringLiteral("masterkey"));
       },
       "Não foi possível conectar ao banco de dados \"%1\" no servidor \"127.0.0.1\", porta 1: o "
       "servidor não respondeu. Confira se o servidor do banco de dados está ligado e acessível "
       "pela rede, e o servidor (Servidor) na seção [Configuracoes] de "
       "/etc/margivo/ConfigGadGet.Ini.",
       1},
      {"senha recusada pelo servidor",
       [&](TConfig& c) {
         c.LocRem = QStringLiteral("R");
         c.Servidor = QStringLiteral("127.0.0.1/") + servidor.port;
         c.CaminhoBanco = servidor.dataDir + QStringLiteral("/nada.fdb");
         return ErroDoAttach(servidor.databaseName(QStringLiteral("nada.fdb")),
                             QStringLiteral("nao-e-a-senha"));
       },
       "Não foi possível conectar ao banco de dados \"%1\" no servidor \"127.0.0.1\", porta "
       "%2: o usuário ou a senha não foram aceitos. Confira Usuario e Senha na seção "
       "[Configuracoes] de /etc/margivo/ConfigGadGet.Ini.",
       2},
      {"tabela que falta",
       [](TConfig& c) {
         return ErroDaConsulta(c, QStringLiteral("SELECT NOMEEMPRESA FROM TABELAQUEFALTA"));
       },
       "Não foi possível ler os dados do banco de dados \"%1\": o banco não tem a tabela "
       "TABELAQUEFALTA, que o programa lê. Confira se o caminho (CaminhoBanco) em "
       "/etc/margivo/ConfigGadGet.Ini aponta para o banco do ERP.",
       3},
      {"coluna que falta",
       [](TConfig& c) {
         return ErroDaConsulta(c, QStringLiteral("SELECT COLUNAQUEFALTA FROM FILIAIS"));
       },
       "Não foi possível ler os dados do banco de dados \"%1\": o banco não tem a coluna "
       "COLUNAQUEFALTA, que o programa lê. Confira se o caminho (CaminhoBanco) em "
       "/etc/margivo/ConfigGadGet.Ini aponta para o banco do ERP.",
       4},
      {"conexão que o servidor cortou",
       [](TConfig& c) {
         return ErroDaConsulta(c, QStringLiteral("SELECT NOMEEMPRESA FROM FILIAIS"), QString(),
                               true);
       },
       "Não foi possível ler os dados do banco de dados \"%1\": a conexão com o banco de dados "
       "foi perdida. Tente de novo em alguns instantes; se o erro continuar, confira se o "
       "servidor do banco de dados está ligado e a rede.",
       5},
      {"Empresa mais longa que a coluna",
       // FILIAIS.CODEMPRESA is a VARCHAR(6).
       [](TConfig& c) {
         return ErroDaConsulta(
             c, QStringLiteral("SELECT NOMEEMPRESA FROM FILIAIS WHERE CODEMPRESA = :CodFilial"),
             QStringLiteral("0123456789"));
       },
       "Não foi possível ler os dados do banco de dados \"%1\": o valor do parâmetro :CODFILIAL "
       "tem 10 bytes, mais do que os 6 que o banco aceita ali. Confira a filial (Empresa) e os "
       "demais valores da seção [Trovesk] de /etc/margivo/ConfigGadGet.Ini.",
       -1},
  };
  for (const FalhaPrincipal& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TConfig config(QStringLiteral("Trovesk"), QString::fromLatin1(kArquivo));
    config.LocRem = QStringLiteral("L");
    config.Protocolo = QStringLiteral("0");
    config.Usuario = QStringLiteral("SYSDBA");
    const std::exception_ptr erro = caso.falha(config);
    ASSERT_TRUE(erro) << "nothing was thrown";
    const MensagemErro m = descreveErro(erro, &config);
    QString esperado = QString::fromUtf8(caso.texto).arg(config.CaminhoBanco);
    if (esperado.contains(QLatin1String("%2"))) esperado = esperado.arg(servidor.port);
    EXPECT_EQ(m.texto.toStdString(), esperado.toStdString())
        << "details: " << m.detalhes.toStdString();
    if (caso.redacao < 0) continue;
    // The details are the engine's words, in the wording of the messages
    // file the client read.
    const Redacao& r = kRedacoes[caso.redacao];
    EXPECT_TRUE(m.detalhes.contains(QString::fromUtf8(redacaoAlterada ? r.outra : r.original)))
        << m.detalhes.toStdString();
    if (redacaoAlterada) {
      EXPECT_FALSE(m.detalhes.contains(QString::fromUtf8(r.original))) << m.detalhes.toStdString();
    }
  }
}

}  // namespace margivo::test
