/*
 * Turns a failed operation's exception into a MensagemErro. descreveErro sorts the exception by
 * type and sends database errors to descreveErroDoBanco. That function opens with what failed: the
 * branch look-up, the attachment, or a read. It names the database from the settings or from the
 * error itself, then adds the reason and the advice that motivoDoBanco picks through an ordered
 * chain of code and fact checks. descreveFalhaDeConexao marks an error as an attachment failure
 * before passing it on. The settings file named in the advice is config's own file, or the default
 * one when there is none.
 */
#include "framework/sessao/mensagemerro.h"

#include <ibase.h>

#include <QStringList>
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "framework/base/inifile.h"
#include "framework/base/regional.h"
#include "framework/db/database.h"
#include "framework/sessao/config.h"
#include "framework/sessao/leituraconfig.h"

namespace margivo {
namespace {

// A null config, or one with no file name, gives the default settings file.
QString arquivoDe(const TConfig* config) {
  return config != nullptr && !config->arquivo().isEmpty() ? config->arquivo()
                                                           : CaminhoArquivoConfig();
}

// The database without its article, so that callers can write "ao", "do" or
// "no" before it.
QString bancoSemArtigo(const TConfig& config) {
  QString texto = QStringLiteral("banco de dados \"%1\"").arg(config.CaminhoBanco);
  // Any LocRem other than "R" is a local file and gets no server part.
  if (config.LocRem != QLatin1String("R")) return texto;
  QString servidor = config.Servidor;
  if (config.Protocolo != QLatin1String("0"))
    return texto + QStringLiteral(" no servidor \"%1\"").arg(servidor);
  // Firebird reads a port written after the host name as "host/port".
  QString porta = QStringLiteral("3050");
  // The port is split at the last slash. Servidor "srv/3051" gives server "srv" and port 3051;
  // "srv" alone keeps 3050.
  const qsizetype barra = servidor.lastIndexOf(u'/');
  if (barra >= 0) {
    porta = servidor.mid(barra + 1);
    servidor.truncate(barra);
  }
  return texto + QStringLiteral(" no servidor \"%1\", porta %2").arg(servidor, porta);
}

// Why a database operation failed and what to do.
struct Motivo {
  QString porque;
  QString oQueFazer;
};

// A connection that failed for no reason the codes tell.
Motivo motivoSemConexao(const QString& arquivo) {
  // Used when an attachment gave no reason that motivoDoBanco knows, and when there is no error at
  // all.
  return {QStringLiteral("a conexão não pôde ser feita"),
          QStringLiteral("Confira se o servidor do banco de dados está ligado e acessível, e o "
                         "caminho (CaminhoBanco), o usuário e a senha na seção [Configuracoes] de "
                         "%1.")
              .arg(arquivo)};
}

// True when the error holds any of the codes; an empty list gives false.
bool temAlgum(const DatabaseError& e, std::initializer_list<std::intptr_t> codigos) {
  return std::any_of(codigos.begin(), codigos.end(),
                     [&e](std::intptr_t c) { return e.hasCode(c); });
}

// The reason, chosen from the engine's codes and the program's own checks,
// never from the engine's words, which change with the client's messages
// file. The first that applies wins: a connection made through the local
// server after the embedded engine was refused holds both attempts' codes,
// and the server's refusal of the user is what to mend first.
Motivo motivoDoBanco(const DatabaseError& e, const TConfig* config) {
  const QString arquivo = arquivoDe(config);
  const DatabaseError::Facts& f = e.facts();
  if (temAlgum(e, {isc_login, isc_login_error})) {
    return {QStringLiteral("o usuário ou a senha não foram aceitos"),
            QStringLiteral("Confira Usuario e Senha na seção [Configuracoes] de %1.").arg(arquivo)};
  }
  // A FileInUse kind counts even when the codes themselves do not say so.
  if (e.kind() == DatabaseError::Kind::FileInUse ||
      temAlgum(e, {isc_already_opened, isc_lock_dir_access})) {
    return {QStringLiteral("o arquivo está em uso, de forma exclusiva, por outro programa (um "
                           "servidor Firebird, por exemplo)"),
            QStringLiteral("Feche o outro programa ou configure o acesso pelo servidor (LocRem=R "
                           "na seção [Configuracoes] de %1).")
                .arg(arquivo)};
  }
  if (temAlgum(e, {isc_io_error, isc_bad_db_format})) {
    return {QStringLiteral("o arquivo do banco não foi encontrado ou não pôde ser aberto"),
            QStringLiteral("Confira o caminho (CaminhoBanco) na seção [Configuracoes] de %1 e se o "
                           "arquivo existe.")
                .arg(arquivo)};
  }
  // NoAnswer outside an attachment is a session that stopped answering. f.length is the number of
  // seconds waited.
  if (f.check == DatabaseError::Check::NoAnswer && !f.attaching) {
    return {QStringLiteral("o servidor parou de responder por %1 s e a conexão foi encerrada")
                .arg(f.length),
            QStringLiteral("A próxima atualização conecta de novo; se o erro continuar, confira "
                           "se o servidor do banco de dados está funcionando e a rede.")};
  }
  // NoAnswer during an attachment: the server took the connection but then went quiet.
  if (f.check == DatabaseError::Check::NoAnswer) {
    return {QStringLiteral("o servidor aceitou a conexão, mas não respondeu em %1 s").arg(f.length),
            QStringLiteral("Confira se o servidor do banco de dados está funcionando e se a rede "
                           "ou um firewall não retém a comunicação, e o servidor (Servidor) na "
                           "seção [Configuracoes] de %1.")
                .arg(arquivo)};
  }
  if (temAlgum(e, {isc_network_error, isc_net_connect_err, isc_net_connect_listen_err})) {
    return {QStringLiteral("o servidor não respondeu"),
            QStringLiteral("Confira se o servidor do banco de dados está ligado e acessível pela "
                           "rede, e o servidor (Servidor) na seção [Configuracoes] de %1.")
                .arg(arquivo)};
  }
  // NotAttached, or any of these codes, means the attachment went away. The next refresh can try
  // again, so the settings file is not named.
  if (f.check == DatabaseError::Check::NotAttached ||
      temAlgum(e, {isc_att_shutdown, isc_conn_lost, isc_net_read_err, isc_net_write_err,
                   isc_lost_db_connection, isc_bad_db_handle, isc_net_server_shutdown})) {
    return {QStringLiteral("a conexão com o banco de dados foi perdida"),
            QStringLiteral("Tente de novo em alguns instantes; se o erro continuar, confira se o "
                           "servidor do banco de dados está ligado e a rede.")};
  }
  if (temAlgum(e, {isc_shutdown, isc_shutinprog})) {
    return {QStringLiteral("o banco de dados está fechado para manutenção"),
            QStringLiteral("Tente de novo quando a manutenção terminar.")};
  }
  // The table is named only when there are at least three arguments and the kind is TABLE or VIEW,
  // in any case. With a = {"SELECT","TABLE","PEDIDOS"} and Usuario "LEITOR": o usuário LEITOR não
  // tem permissão de leitura na tabela PEDIDOS.
  if (const EngineError* semPermissao = e.find(isc_no_priv)) {
    // Arguments: the access ("SELECT"), the kind of object, its name.
    const QStringList& a = semPermissao->arguments;
    const bool tabela = a.size() >= 3 && (a[1].compare(u"TABLE", Qt::CaseInsensitive) == 0 ||
                                          a[1].compare(u"VIEW", Qt::CaseInsensitive) == 0);
    const QString usuario = config != nullptr && !config->Usuario.isEmpty()
                                ? QStringLiteral(" %1").arg(config->Usuario)
                                : QString();
    const QString onde = tabela ? QStringLiteral(" na tabela %1").arg(a[2]) : QString();
    return {QStringLiteral("o usuário%1 não tem permissão de leitura%2").arg(usuario, onde),
            QStringLiteral("Peça ao responsável pelo banco de dados permissão de leitura "
                           "para o usuário%1.")
                .arg(usuario)};
  }
  if (temAlgum(e, {isc_dsql_relation_err, isc_dsql_field_err, isc_dsql_procedure_err})) {
    // The relation's name is tried first, then the field's. If neither code carries a name, the
    // text stays general. The name is trimmed before it goes into the sentence.
    QString nome = e.argumentAfter(isc_dsql_relation_err);
    QString oQue = QStringLiteral("a tabela");
    if (nome.isEmpty()) {
      nome = e.argumentAfter(isc_dsql_field_err);
      oQue = QStringLiteral("a coluna");
    }
    const QString falta = nome.isEmpty() ? QStringLiteral("uma tabela ou coluna")
                                         : QStringLiteral("%1 %2").arg(oQue, nome.trimmed());
    return {QStringLiteral("o banco não tem %1, que o programa lê").arg(falta),
            QStringLiteral("Confira se o caminho (CaminhoBanco) em %1 aponta para o banco do ERP.")
                .arg(arquivo)};
  }
  if (temAlgum(e, {isc_lock_conflict, isc_deadlock, isc_update_conflict})) {
    return {QStringLiteral("o banco de dados estava ocupado"),
            QStringLiteral("Tente de novo em alguns instantes.")};
  }
  // With TextTooLong, object "EMPRESA", length 12 and limit 10, the reason reads: o valor do
  // parâmetro :EMPRESA tem 12 bytes, mais do que os 10 que o banco aceita ali.
  if (f.check == DatabaseError::Check::TextTooLong ||
      temAlgum(e, {isc_string_truncation, isc_arith_except})) {
    // The values the program sends come from the settings (the branch,
    // Empresa, above all) and from the command line of the report tool.
    const QString valor = f.check == DatabaseError::Check::TextTooLong
                              ? QStringLiteral(
                                    "o valor do parâmetro :%1 tem %2 bytes, mais do que "
                                    "os %3 que o banco aceita ali")
                                    .arg(f.object)
                                    .arg(f.length)
                                    .arg(f.limit)
                              : QStringLiteral(
                                    "um valor enviado ao banco não cabe na coluna com "
                                    "que é comparado");
    const QString secao = config != nullptr && !config->Secao().isEmpty()
                              ? QStringLiteral(" da seção [%1]").arg(config->Secao())
                              : QString();
    return {valor, QStringLiteral("Confira a filial (Empresa) e os demais valores%1 de %2.")
                       .arg(secao, arquivo)};
  }
  // This reason text is compared word for word in descreveErroDoBanco to detect an attachment with
  // no known reason. Changing it here means changing it there too.
  return {QStringLiteral("o banco de dados informou um erro"),
          QStringLiteral("Se o erro continuar, informe o suporte com os detalhes desta mensagem.")};
}

// The database as this error names it, when the settings are not at hand.
QString bancoDoErro(const DatabaseError& erro) {
  // Without settings, the name comes from the error's facts. When it is empty, the sentence says
  // only "banco de dados".
  const QString& nome = erro.facts().database;
  return nome.isEmpty() ? QStringLiteral("banco de dados")
                        : QStringLiteral("banco de dados \"%1\"").arg(nome);
}

}  // namespace

QString descreveBanco(const TConfig& config) {
  // Adds the article that bancoSemArtigo leaves out.
  return QStringLiteral("o ") + bancoSemArtigo(config);
}

MensagemErro descreveErroDoBanco(const DatabaseError& erro, const TConfig* config) {
  const QString banco = config != nullptr ? bancoSemArtigo(*config) : bancoDoErro(erro);
  const QString arquivo = arquivoDe(config);
  const DatabaseError::Facts& f = erro.facts();
  const QString detalhes = erro.message();

  // The settings name no database, or no protocol this program knows.
  QString semBanco;
  // Both checks leave no database to name, so semBanco later replaces the whole reason and the
  // advice.
  if (f.check == DatabaseError::Check::NoDatabasePath) {
    semBanco = QStringLiteral(
                   "o caminho do banco de dados (CaminhoBanco) não está na seção "
                   "[Configuracoes] de %1. Informe-o em \"Kelvara\".")
                   .arg(arquivo);
  } else if (f.check == DatabaseError::Check::UnknownProtocol) {
    semBanco = QStringLiteral(
                   "o protocolo (Protocolo) \"%1\" da seção [Configuracoes] de %2 não "
                   "é 0, 1 nem 2.")
                   .arg(f.object, arquivo);
  }

  QString inicio;
  // A branch name in the facts comes from NomeFilial. It outranks attaching, because that look-up
  // makes its own attachment.
  if (!f.branch.isEmpty()) {
    // The branch name's look-up connects on its own and says so first.
    if (!semBanco.isEmpty()) {
      return {
          QStringLiteral("Não foi possível ler o nome da filial %1: %2").arg(f.branch, semBanco),
          detalhes};
    }
    inicio = QStringLiteral("Não foi possível ler o nome da filial %1 no %2").arg(f.branch, banco);
  } else if (f.attaching) {
    // This returns before motivoDoBanco, since the settings themselves are what is missing.
    if (!semBanco.isEmpty())
      return {QStringLiteral("Não foi possível conectar ao banco de dados: %1").arg(semBanco),
              detalhes};
    inicio = QStringLiteral("Não foi possível conectar ao %1").arg(banco);
  } else {
    inicio = QStringLiteral("Não foi possível ler os dados do %1").arg(banco);
  }

  Motivo motivo = motivoDoBanco(erro, config);
  // An attachment that fell through to the general reason gets the connection advice instead.
  if (f.attaching && motivo.porque == QLatin1String("o banco de dados informou um erro")) {
    // The attempt gave no reason this program knows.
    motivo = motivoSemConexao(arquivo);
  }
  // For example: Não foi possível conectar ao banco de dados "/dados/erp.fdb": o usuário ou a
  // senha não foram aceitos. Confira Usuario e Senha na seção [Configuracoes] de …
  return {QStringLiteral("%1: %2. %3").arg(inicio, motivo.porque, motivo.oQueFazer), detalhes};
}

MensagemErro descreveFalhaDeConexao(const TConfig& config, const DatabaseError* erro) {
  // No error means nothing more to say, so the details stay empty.
  if (erro == nullptr) {
    const Motivo motivo = motivoSemConexao(arquivoDe(&config));
    return {QStringLiteral("Não foi possível conectar ao %1: %2. %3")
                .arg(bancoSemArtigo(config), motivo.porque, motivo.oQueFazer),
            QString()};
  }
  DatabaseError::Facts fatos = erro->facts();
  // The facts are copied and attaching is set, so an error raised without that flag still reads as
  // a connection failure. The message and kind go into the new error unchanged.
  fatos.attaching = true;
  return descreveErroDoBanco(DatabaseError(erro->message(), erro->kind(), std::move(fatos)),
                             &config);
}

// The pointer is rethrown so the catch clauses can sort it by type. A null pointer throws nothing
// and ends at "Erro desconhecido.". ErroDeConfiguracao is caught before ConversionError, its base;
// in the other order its own sentence would be replaced by the general one.
MensagemErro descreveErro(std::exception_ptr erro, const TConfig* config) {
  try {
    if (erro) std::rethrow_exception(erro);
  } catch (const DatabaseError& e) {
    return descreveErroDoBanco(e, config);
  } catch (const IniFileError& e) {
    // Only a failed read has its own wording; every other operation is reported as a write that
    // left the file as it was.
    if (e.operation() == IniFileError::Operation::Read) {
      return {QStringLiteral("Não foi possível ler o arquivo de configurações %1. Confira se ele "
                             "existe e se este usuário pode lê-lo.")
                  .arg(e.file()),
              e.reason()};
    }
    return {QStringLiteral("Não foi possível gravar o arquivo de configurações %1; ele ficou como "
                           "estava. Confira se há espaço em disco e se este usuário pode "
                           "gravá-lo.")
                .arg(e.file()),
            e.reason()};
  } catch (const ErroDeConfiguracao& e) {
    // It names the key, the value, what was expected and the file.
    return {e.mensagem(), QString()};
  } catch (const ConversionError& e) {
    return {QStringLiteral("Um valor não pôde ser lido como número ou data."),
            QString::fromUtf8(e.what())};
  } catch (const std::exception& e) {
    return {QString::fromUtf8(e.what()), QString()};
  } catch (...) {
  }
  return {QStringLiteral("Erro desconhecido."), QString()};
}

}  // namespace margivo
