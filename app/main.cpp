// margivo: the profitability gadget on the desktop.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/frmrentabilidade.h"
#include "framework/base/regional.h"
#include "framework/base/shutdown.h"
#include "framework/base/sinais.h"
#include "framework/db/database.h"
#include "framework/gui/fontes.h"
#include "framework/gui/inicializacao.h"
#include "framework/gui/mensagens.h"
#include "framework/sessao/firebirdroot.h"
#include "gadget/identidade.h"

int main(int argc, char* argv[]) {
  // Before the database client loads: it takes the signals over at its first
  // use, and the database layer then puts back what it found.
  margivo::installShutdownSignals();
  // Before the database library starts: it reads its configuration once.
  const margivo::PrivateFirebirdRoot firebirdRoot;
  // The client library's own signal handlers, put back before the
  // application's threads start.
  margivo::Database::primeClientSignals();
  // The panel is placed in absolute screen positions, which a Wayland
  // session does not grant its clients: run through XWayland.
  if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(margivo::kNomePrograma));
  margivo::setTituloMensagens(QString::fromLatin1(margivo::kTituloPrograma));
  // Qt's own texts ("Mostrar detalhes..." in the message boxes) in Brazilian
  // Portuguese: beside the program on Windows, Qt's folder on Linux.
  QTranslator traducaoQt;
  const QString nomeTraducao = QStringLiteral("qtbase_pt_BR");
  if (traducaoQt.load(nomeTraducao,
                      QCoreApplication::applicationDirPath() + QStringLiteral("/translations")) ||
      traducaoQt.load(nomeTraducao, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&traducaoQt);
  // Read once here, before a refresh's worker thread formats numbers.
  margivo::regionalSettings();
  margivo::ConfiguraFontes();

  margivo::endEventLoopsOnSignal();
  margivo::TfrmRentabilidade frmRentabilidade;
  int exitCode = 0;
  if (frmRentabilidade.Inic()->deveEncerrar()) {
    exitCode = frmRentabilidade.Inic()->codigoDeSaida();
  } else if (!margivo::shutdownRequested()) {
    frmRentabilidade.show();
    exitCode = QApplication::exec();
  }
  // From here on the program only ends: the refresh under way is stopped
  // (its statement cancelled) as the window goes, within the deadline.
  margivo::startShutdownDeadline();
  return exitCode;
}
