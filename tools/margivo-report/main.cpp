#include <QCoreApplication>
#include <csignal>
#include <cstdio>

#include "framework/base/sinais.h"
#include "framework/db/database.h"
#include "framework/sessao/firebirdroot.h"
#include "gadget/identidade.h"
#include "tools/margivo-report/relatorio.h"

int main(int argc, char* argv[]) {
  // First: a signal from here on ends the run through the program (its
  // statement stopped, its private folder removed, an "interrupted" status).
  margivo::installShutdownSignals(margivo::ForcedExitStatus::SignalNumber);
#ifdef SIGPIPE
  // A reader that closes the pipe early makes the write fail with EPIPE,
  // which is reported, instead of ending the tool without a word. (Windows
  // has no such signal: the write fails there by itself.)
  std::signal(SIGPIPE, SIG_IGN);
#endif
  // Before the database library starts: it reads its configuration once.
  const margivo::PrivateFirebirdRoot firebirdRoot;
  // The client library's own signal handlers, put back before any thread of
  // the run starts.
  margivo::Database::primeClientSignals();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QString::fromLatin1(margivo::kNomeRelatorio));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(margivo::VERSAO_GADGET));
  const int status = margivo::relatorio::executar(QCoreApplication::arguments(), stdout, stderr);
  const int final = margivo::relatorio::fechaSaida(stdout, stderr, status);
  // A run a signal asked to end is never a success, whatever it printed.
  if (const int sinal = margivo::shutdownSignal(); sinal != 0)
    return margivo::relatorio::statusInterrompido(stderr, sinal);
  return final;
}
