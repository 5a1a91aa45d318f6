/*
 * Hosts the gadget in a full-screen translucent window. Construction sets the label colours,
 * creates the start-up object, sizes the window to the primary screen and connects every screen
 * signal to one single-shot timer that calls TelasMudaram. The gadget is created in FormActivate,
 * which both the activation event and a zero-delay timer after showing can call; clearing the
 * start-up flag lets only the first call through. When MARGIVO_CAPTURA is set, each finished
 * refresh saves a screenshot and prints the face's label texts.
 */
#include "app/frmrentabilidade.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "desktop/desktop.h"
#include "framework/gui/imagensicones.h"
#include "framework/gui/inicializacao.h"
#include "framework/gui/mensagens.h"
#include "gadget/dados/atualizacao.h"
#include "gadget/dados/figuraspainel.h"
#include "gadget/identidade.h"
#include "gadget/rentabilidade.h"

namespace margivo {

TfrmRentabilidade::TfrmRentabilidade() { FormCreate(); }

TfrmRentabilidade::~TfrmRentabilidade() = default;

void TfrmRentabilidade::FormCreate() {
  setObjectName(QString::fromLatin1(kNomeInstancia));
  setWindowTitle(QStringLiteral("Form1"));
  setWindowIcon(ImagensIcones().MainIcon);
  setCorDoEstilo(QString::fromLatin1(kEstiloRotuloPadrao), QColor(0xFF, 0xFF, 0xFF));
  for (const char* estilo : kEstilosCianoEscuro)
    setCorDoEstilo(QString::fromLatin1(estilo), QColor(0x00, 0x8B, 0x8B));

  Inic_ = std::make_unique<TInicializacao>(*this, QString::fromLatin1(kSecaoGadget),
                                           QString::fromLatin1(kSiglaGadget));

  ocupaTelaPrincipal();
  // Nothing is drawn yet: one transparent pixel takes the input.
  aplicaAlteracoes();

  // Interval zero and single-shot: any number of signals before the event loop next runs only
  // restart the timer, so they produce one TelasMudaram.
  tmrTelas_ = new QTimer(this);
  tmrTelas_->setSingleShot(true);
  tmrTelas_->setInterval(0);
  connect(tmrTelas_, &QTimer::timeout, this, &TfrmRentabilidade::TelasMudaram);
  for (QScreen* tela : QGuiApplication::screens()) vigiaTela(tela);
  // A screen added later must be watched too, or its geometry and scale changes would be missed;
  // removed screens need no disconnect.
  connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* tela) {
    vigiaTela(tela);
    tmrTelas_->start();
  });
  connect(qGuiApp, &QGuiApplication::screenRemoved, tmrTelas_, qOverload<>(&QTimer::start));
  connect(qGuiApp, &QGuiApplication::primaryScreenChanged, tmrTelas_, qOverload<>(&QTimer::start));
}

void TfrmRentabilidade::vigiaTela(QScreen* tela) {
  connect(tela, &QScreen::geometryChanged, tmrTelas_, qOverload<>(&QTimer::start));
  connect(tela, &QScreen::logicalDotsPerInchChanged, tmrTelas_, qOverload<>(&QTimer::start));
}

void TfrmRentabilidade::ocupaTelaPrincipal() {
  const QScreen* tela = QGuiApplication::primaryScreen();
  // With no primary screen the window falls back to 600x400 at the origin.
  const QRect area = tela != nullptr ? tela->geometry() : QRect(0, 0, 600, 400);
  // Setting the geometry only when it differs avoids a resize for every signal that changed
  // nothing.
  if (geometry() != area) setGeometry(area);
}

void TfrmRentabilidade::TelasMudaram() {
  ocupaTelaPrincipal();
  // Before the first activation there is no gadget to bring back within reach, so only the window
  // is resized.
  if (Gadget_) executaEvento([this] { Gadget_->mantemNaTela(); });
}

void TfrmRentabilidade::FormActivate() {
  // The flag is cleared before the gadget is built, so the showEvent timer and the activation
  // event cannot both create one.
  if (!Inic_ || !Inic_->IniciandoGadget()) return;
  desktop().EscondeBarraTarefa(this);
  Inic_->setIniciandoGadget(false);
  Gadget_ = std::make_unique<TRentabilidade>(this);
  Gadget_->setInicializacao(Inic_.get());
  Gadget_->setConfig(Inic_->getConfiguracao());
  Gadget_->setConexao(Inic_->getConexao());
  try {
    Gadget_->PosicionaGadGet();
  } catch (...) {
    // A saved position that is not a number: the gadget still shows, in its
    // default place, and refreshes.
    MostraErro(std::current_exception());
    Gadget_->rtgGadget->setPosition(
        PosicaoInicialGadget(nullptr, width(), static_cast<int>(Gadget_->rtgGadget->width())));
  }
  const QString captura = qEnvironmentVariable("MARGIVO_CAPTURA");
  if (!captura.isEmpty()) {
    connect(Gadget_.get(), &TGadget::atualizacaoConcluida, this, [this, captura] {
      ++capturas_;
      // The first refresh uses the given name. Later ones get a numbered name, e.g.
      // "/tmp/margivo.png" on the third refresh becomes "/tmp/margivo-3.png".
      if (capturas_ == 1) {
        capturaTela(captura);
        return;
      }
      const QFileInfo primeira(captura);
      capturaTela(primeira.dir().filePath(QStringLiteral("%1-%2.%3")
                                              .arg(primeira.completeBaseName())
                                              .arg(capturas_)
                                              .arg(primeira.suffix())));
    });
  }
  // The capture connection is made before this first refresh starts, so the end of that refresh is
  // caught too.
  Gadget_->Atualiza(Gadget_.get());
}

bool TfrmRentabilidade::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return TFormTransparente::event(event);
}

void TfrmRentabilidade::showEvent(QShowEvent* event) {
  TFormTransparente::showEvent(event);
  // Deferred to the event loop, so the gadget appears even if the window manager never activates
  // the window.
  QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TfrmRentabilidade::closeEvent(QCloseEvent* event) {
  event->accept();
  QCoreApplication::quit();
}

void TfrmRentabilidade::capturaTela(const QString& arquivo) {
  // What the window shows now, as the screen shows it.
  aplicaAlteracoes();
  repaint();
  // The drawn region's bounds plus a 4-pixel margin, clipped to the window: bounds (100,100,50x20)
  // give (96,96,58x28).
  const QRect area = regiaoVisivel().boundingRect().adjusted(-4, -4, 4, 4).intersected(rect());
  QPixmap imagem;
  if (QScreen* tela = screen())
    imagem = tela->grabWindow(0, area.x() + x(), area.y() + y(), area.width(), area.height());
  // When the screen grab yields nothing, the widget renders the same area itself.
  if (imagem.isNull()) imagem = grab(area);
  if (imagem.save(arquivo, "PNG")) {
    std::printf("Captura: %s\n", qPrintable(arquivo));
    QStringList rotulos{QStringLiteral("lblNomeFilial"), QStringLiteral("lblPeriodo")};
    for (const FiguraPainel& figura : kFigurasPainel) rotulos << QString::fromLatin1(figura.rotulo);
    for (const QString& nome : rotulos)
      if (const auto* rotulo = findChild<TLabel*>(nome))
        std::printf("Rótulo: %s=%s\n", qPrintable(nome), rotulo->text().toUtf8().constData());
  } else {
    std::fprintf(stderr, "Não foi possível gravar a captura %s\n", qPrintable(arquivo));
  }
  // Flushed so a reader of the output gets the lines as soon as each capture ends.
  std::fflush(stdout);
}

}  // namespace margivo
