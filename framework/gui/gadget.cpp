/*
 * Builds a gadget panel on the transparent form: a panel rectangle with a hidden strip of buttons
 * at its right (close, maximise or minimise, settings, about, move), a busy sign and several
 * timers. Mouse enters and leaves on the strip and on wired faces feed TEstadoMenu, and
 * aplicaEstadoMenu turns its state into the strip's visibility and opacity and into the wait and
 * fade timers. Dragging the move button or a wired face moves the panel, holds back periodic
 * refreshes, then keeps the panel on a screen and saves its position. A refresh goes through
 * Atualiza to IniciarGadget, which may start a worker with IniciaTrabalho. fimDoTrabalho then
 * finishes on the gadget's thread: it runs the completion, records success or failure, runs the
 * queued actions and any refresh asked for meanwhile. EncerraTrabalho cancels and waits for the
 * worker.
 */
#include "framework/gui/gadget.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <cmath>
#include <typeinfo>
#include <utility>

#include "desktop/desktop.h"
#include "framework/base/regional.h"
#include "framework/base/shutdown.h"
#include "framework/gui/imagensicones.h"
#include "framework/gui/inicializacao.h"
#include "framework/gui/mensagens.h"
#include "framework/gui/posicao.h"
#include "framework/sessao/config.h"
#include "framework/sessao/leituraconfig.h"

namespace margivo {

// ---------------------------------------------------------------------------
// Placement

namespace {

// value_or(0) makes a saved coordinate yield 0 whenever IniciaDaConfiguracao gives no number.
int CoordenadaSalva(const TConfig& config, const char* chave, const QString& valor) {
  // Only called for a value that is not empty.
  return InteiroDaConfiguracao(config, chave, valor).value_or(0);
}

int LarguraDaTela() {
  const QScreen* tela = QGuiApplication::primaryScreen();
  // Gives 0 when Qt reports no primary screen.
  return tela != nullptr ? tela->geometry().width() : 0;
}

}  // namespace

// The saved position is used only when both coordinates are present; otherwise the panel's right
// edge meets the screen's, 20 px down. For example, a 1920 px screen and a 600 px gadget give
// (1320, 20).
QPoint PosicaoInicialGadget(const TConfig* config, int larguraTela, int larguraGadget) {
  if (config != nullptr && !config->PosX.isEmpty() && !config->PosY.isEmpty())
    return {CoordenadaSalva(*config, "PosX", config->PosX),
            CoordenadaSalva(*config, "PosY", config->PosY)};
  return {larguraTela - larguraGadget, 20};
}

// ---------------------------------------------------------------------------
// TIndicadorOcupado

TIndicadorOcupado::TIndicadorOcupado(TElemento* pai) : TElemento(pai) {
  setSize(16, 16);
  setHitTest(false);
}

void TIndicadorOcupado::avanca() {
  // Twelve steps of 30 degrees make one full turn; alterado() asks for a repaint.
  passo_ = (passo_ + 1) % 12;
  alterado();
}

void TIndicadorOcupado::desenha(QPainter& painter) const {
  painter.save();
  const QRectF area = QRectF(0, 0, width(), height()).adjusted(2, 2, -2, -2);
  painter.setPen(QPen(QColor(0, 0x8B, 0x8B, 60), 2.5));
  painter.drawEllipse(area);
  painter.setPen(QPen(QColor(0, 0x8B, 0x8B), 2.5, Qt::SolidLine, Qt::RoundCap));
  // Qt angles are in sixteenths of a degree and a negative start runs clockwise, so a 100 degree
  // arc starts 30 degrees further on at each step; step 3 starts at -90 degrees.
  painter.drawArc(area, -passo_ * 30 * 16, 100 * 16);
  painter.restore();
}

// ---------------------------------------------------------------------------
// TIndicadorFalha

TIndicadorFalha::TIndicadorFalha(TElemento* pai) : TElemento(pai) { setSize(13, 13); }

// A round shape, so both the hit test and the form's mask follow the circle rather than its box.
QPainterPath TIndicadorFalha::forma() const {
  QPainterPath caminho;
  caminho.addEllipse(QRectF(0, 0, width(), height()));
  return caminho;
}

void TIndicadorFalha::desenha(QPainter& painter) const {
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xC6, 0x28, 0x28));
  painter.drawEllipse(QRectF(0, 0, width(), height()));
  // The "!" as two strokes, so it needs no font.
  const double cx = width() / 2;
  // The pen is 1/7 of the width but never below 1.5 px; a 13 px sign gives about 1.86 px.
  painter.setPen(QPen(Qt::white, std::max(1.5, width() / 7), Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(cx, height() * 0.22), QPointF(cx, height() * 0.58));
  painter.drawPoint(QPointF(cx, height() * 0.78));
  painter.restore();
}

// ---------------------------------------------------------------------------
// TGadget

TGadget::TGadget(TFormTransparente* AOwner) : frmPrincipal(AOwner) {
  // The panel starts at 600×200 with the strip at x=570 and hidden. AjustaGadget later fits both
  // to a face.
  rtgGadget = new TRectangle(AOwner);
  rtgGadget->setObjectName(QStringLiteral("rtgGadget"));
  rtgGadget->setSize(600, 200);
  rtgGadget->setFillColor(Qt::transparent);
  rtgGadget->setStrokeColor(Qt::transparent);

  rtgMenu = new TRectangle(rtgGadget);
  rtgMenu->setObjectName(QStringLiteral("rtgMenu"));
  rtgMenu->setSize(23, 110);
  rtgMenu->setPosition({570, 0});
  rtgMenu->setFillColor(Qt::transparent);
  rtgMenu->setStrokeColor(Qt::transparent);
  rtgMenu->setVisible(false);

  const TImagensIcones& imagens = ImagensIcones();
  // Every strip button gets the same enter and leave handlers. Moving from one button to the next
  // gives Saiu and then Entrou, and Entrou clears the wait, so the strip stays up.
  const auto botao = [this](const char* nome, double y, const QPixmap& icone) {
    auto* b = new TRectangle(rtgMenu);
    b->setObjectName(QString::fromLatin1(nome));
    b->setSize(23, 23);
    b->setPosition({0, y});
    b->setFillBitmap(icone, true);
    b->setStrokeNone();
    b->OnMouseEnter = [this](QObject* s) { RFecharMouseEnter(s); };
    b->OnMouseLeave = [this](QObject* s) { RFecharMouseLeave(s); };
    return b;
  };
  rtgFechar = botao("rtgFechar", 0, imagens.imgIcoFechar);
  rtgFechar->setHint(QStringLiteral("Fecha o gadget; ele deixa de iniciar com o sistema."));
  rtgFechar->OnClick = [this](QObject* s) { RFecharClick(s); };
  // Max and Min share y=21 and only one is visible at a time; each click swaps them. Buttons 23 px
  // tall placed 21 px apart overlap by 2 px.
  rtgMax = botao("rtgMax", 21, imagens.imgIcoMax);
  rtgMax->setHint(QStringLiteral("Maximiza o gadget."));
  rtgMax->OnClick = [this](QObject* s) { RMaximizarClick(s); };
  rtgMin = botao("rtgMin", 21, imagens.imgIcoMin);
  rtgMin->setHint(QStringLiteral("Minimiza o gadget."));
  rtgMin->setVisible(false);
  rtgMin->OnClick = [this](QObject* s) { RMinimizarClick(s); };
  rtgConfig = botao("rtgConfig", 42, imagens.imgIcoConfig);
  rtgConfig->setHint(
      QStringLiteral("Abre as configurações do gadget: filial, período, pedidos e aparência."));
  rtgConfig->OnClick = [this](QObject* s) { RConfClick(s); };
  rtgAbout = botao("rtgAbout", 63, imagens.imgIcoAbout);
  rtgAbout->setHint(QStringLiteral("Mostra a versão e o que o gadget calcula."));
  rtgAbout->OnClick = [this](QObject* s) { RAboutClick(s); };
  rtgMover = botao("rtgMover", 84, imagens.imgIcoMover);
  rtgMover->setHint(QStringLiteral("Arraste para mudar o gadget de lugar."));
  rtgMover->OnMouseDown = [this](QObject* s, const TEventoMouse& e) { RMoverMouseDown(s, e); };
  rtgMover->OnMouseMove = [this](QObject* s, const TEventoMouse& e) { RMoverMouseMove(s, e); };
  rtgMover->OnMouseUp = [this](QObject* s, const TEventoMouse& e) { RMoverMouseUp(s, e); };

  imgOcupado = new TIndicadorOcupado(rtgGadget);
  imgOcupado->setObjectName(QStringLiteral("imgOcupado"));
  imgOcupado->setVisible(false);

  // A repeating timer, but tmrEscMenuTimer stops it at its first timeout.
  tmrEscMenu = new QTimer(this);
  tmrEscMenu->setObjectName(QStringLiteral("tmrEscMenu"));
  tmrEscMenu->setInterval(TEstadoMenu::kEsperaMs);
  connect(tmrEscMenu, &QTimer::timeout, this, [this] { tmrEscMenuTimer(); });

  tmrPrincipal = new QTimer(this);
  tmrPrincipal->setObjectName(QStringLiteral("tmrPrincipal"));
  tmrPrincipal->setInterval(1000);
  connect(tmrPrincipal, &QTimer::timeout, this, [this] { ticPrincipal(); });

  // Runs every 25 ms while the phase is Esmaecendo. aplicaEstadoMenu stops it once PassoFade
  // leaves that phase.
  tmrFade_ = new QTimer(this);
  tmrFade_->setInterval(TEstadoMenu::kIntervaloPassoMs);
  connect(tmrFade_, &QTimer::timeout, this, [this] {
    estadoMenu_.PassoFade();
    aplicaEstadoMenu();
  });

  // A single-shot delay, so work that ends within kAtrasoIndicadorMs never shows the busy sign.
  // The 80 ms animation steps make a full turn in 0.96 s.
  tmrIndicador_ = new QTimer(this);
  tmrIndicador_->setSingleShot(true);
  tmrIndicador_->setInterval(kAtrasoIndicadorMs);
  connect(tmrIndicador_, &QTimer::timeout, this, [this] { mostraIndicador(); });
  tmrAnimacao_ = new QTimer(this);
  tmrAnimacao_->setInterval(80);
  connect(tmrAnimacao_, &QTimer::timeout, imgOcupado, &TIndicadorOcupado::avanca);
}

TGadget::~TGadget() {
  // The worker is stopped and waited for while the members it uses still exist. The menu was
  // created without a parent, so it is deleted here.
  EncerraTrabalho();
  delete menu_;
}

void TGadget::RFecharClick(QObject*) {
  // The close goes on whatever fails on its way, each failure reported: a
  // close button that does not close would leave a gadget nobody can end.
  try {
    desktop().IniciarComWindows(getTitulo(), false);
  } catch (...) {
    MostraErro(std::current_exception());
  }
  desktop().DestroiIcone();
  if (FConfig != nullptr) {
    FConfig->IniWindows = QStringLiteral("0");
    try {
      FConfig->SalvarIni();
    } catch (...) {
      MostraErro(std::current_exception());
    }
  }
  frmPrincipal->close();
}

// The exact typeid match skips subclasses of TElemento such as the busy sign. Only the panel's
// direct children are touched.
void TGadget::opacidadeDasFaces(double opacidade) {
  // The faces are the plain rectangles right on the panel; the strip keeps
  // its own opacity.
  for (TElemento* e : rtgGadget->elementos())
    if (typeid(*e) == typeid(TRectangle) && e->objectName() != QLatin1String("rtgMenu"))
      e->setOpacity(opacidade);
}

void TGadget::RFecharMouseEnter(QObject*) {
  estadoMenu_.Entrou();
  aplicaEstadoMenu();
  opacidadeDasFaces(1);
}

// Capturar is passed so that a leave during a drag starts no fade. With no settings, the empty
// string counts as 100 per cent.
void TGadget::RFecharMouseLeave(QObject*) {
  estadoMenu_.Saiu(Capturar);
  aplicaEstadoMenu();
  opacidadeDasFaces(OpacidadeForaDoMouse(FConfig != nullptr ? FConfig->Transparencia : QString()));
}

void TGadget::tmrEscMenuTimer() {
  // Stopped first because the timer repeats; aplicaEstadoMenu then starts the fade timer.
  tmrEscMenu->stop();
  estadoMenu_.FimDaEspera();
  aplicaEstadoMenu();
}

// Called after every change to estadoMenu_. A timer is started only when inactive, because start()
// on a running timer restarts its countdown: the one-second wait must not start over on each
// leave.
void TGadget::aplicaEstadoMenu() {
  rtgMenu->setVisible(estadoMenu_.menuVisivel());
  rtgMenu->setOpacity(estadoMenu_.opacidadeMenu());
  if (estadoMenu_.esperaPendente()) {
    if (!tmrEscMenu->isActive()) tmrEscMenu->start();
  } else {
    tmrEscMenu->stop();
  }
  if (estadoMenu_.fase() == TEstadoMenu::Fase::Esmaecendo) {
    if (!tmrFade_->isActive()) tmrFade_->start();
  } else {
    tmrFade_->stop();
  }
}

void TGadget::RMaximizarClick(QObject*) {
  rtgMin->setVisible(true);
  rtgMax->setVisible(false);
}

void TGadget::RMinimizarClick(QObject*) {
  rtgMin->setVisible(false);
  rtgMax->setVisible(true);
}

void TGadget::RConfClick(QObject*) {}
void TGadget::RAboutClick(QObject*) {}
// TGadgetSimples supplies its own IniciarGadget, which calls this one first.
void TGadget::IniciarGadget(QObject*) {}

void TGadget::RMoverMouseDown(QObject*, const TEventoMouse& evento) {
  // Only the left button starts a drag. Periodic refresh stops until the release. The panel's
  // origin, truncated to whole pixels, and the press's screen point are recorded.
  if (!evento.botoes.testFlag(Qt::LeftButton)) return;
  Capturar = true;
  tmrPrincipal->stop();
  PosIniObjeto = QPoint(static_cast<int>(std::trunc(rtgGadget->x())),
                        static_cast<int>(std::trunc(rtgGadget->y())));
  MouseDownInic = evento.posicaoTela.toPoint();
  MouseDownAtu = MouseDownInic;
}

void TGadget::RMoverMouseMove(QObject*, const TEventoMouse& evento) {
  MouseDownAtu = evento.posicaoTela.toPoint();
  // The panel moves by the mouse's displacement. For example, start (1320,20), press (1500,30) and
  // mouse now at (1400,80) give (1220,70).
  if (Capturar) rtgGadget->setPosition(MouseDownAtu + PosIniObjeto - MouseDownInic);
}

void TGadget::RMoverMouseUp(QObject*, const TEventoMouse&) {
  Capturar = false;
  // The refresh timer restarts only when an interval is set. mantemNaTela saves by itself when it
  // moves the panel; otherwise the position is saved here, so either way once.
  if (intervalo_ > 0) tmrPrincipal->start();
  if (FConfig == nullptr) return;
  if (!mantemNaTela()) salvaPosicao();
}

void TGadget::salvaPosicao() {
  // Coordinates are truncated toward zero. A failure in SalvarIni reaches the caller.
  FConfig->PosX = QString::number(static_cast<long long>(std::trunc(rtgGadget->x())));
  FConfig->PosY = QString::number(static_cast<long long>(std::trunc(rtgGadget->y())));
  FConfig->SalvarIni();
}

// Returns true only when the panel had to move. The panel's rectangle is taken in screen pixels by
// adding the form's global origin; when PosicaoDentroDasTelas gives back the same top-left,
// nothing changes.
bool TGadget::mantemNaTela() {
  // Form and screens in screen pixels; the panel's position is the form's.
  const QPoint origem = frmPrincipal->mapToGlobal(QPoint(0, 0));
  const QRect painel(QPoint(static_cast<int>(std::trunc(rtgGadget->x())),
                            static_cast<int>(std::trunc(rtgGadget->y()))) +
                         origem,
                     rtgGadget->size().toSize());
  const QPoint destino = PosicaoDentroDasTelas(painel, TelasDaJanela(*frmPrincipal));
  if (destino == painel.topLeft()) return false;
  rtgGadget->setPosition(destino - origem);
  if (FConfig != nullptr) salvaPosicao();
  return true;
}

void TGadget::setInformacoes(const QString& Titulo, const QString& Versao, const QString& RelCons,
                             const QString& Desc) {
  FTitulo = Titulo;
  FVersao = Versao;
  FRelCons = RelCons;
  FDescricao = Desc;
}

QString TGadget::getTitulo() const {
  // An empty title falls back to kTituloPadrao; getVersao does the same with kVersaoPadrao.
  return FTitulo.isEmpty() ? QString::fromLatin1(kTituloPadrao) : FTitulo;
}

QString TGadget::getVersao() const {
  return FVersao.isEmpty() ? QString::fromLatin1(kVersaoPadrao) : FVersao;
}

void TGadget::PosicionaGadGet() {
  rtgGadget->setPosition(
      PosicaoInicialGadget(FConfig, LarguraDaTela(), static_cast<int>(rtgGadget->width())));
  // A position saved on a monitor that is gone, or at a larger resolution.
  mantemNaTela();
}

void TGadget::AjustaGadget(TElemento* RectBase, bool RetiraMaxMin_) {
  // The panel is the face plus the strip plus 10 px, and the strip sits 5 px right of the face.
  // For example, a 300×150 face with the 23 px strip gives a 333×160 panel with the strip at
  // x=305.
  rtgGadget->setSize(rtgMenu->width() + RectBase->width() + 10, RectBase->height() + 10);
  RectBase->setPosition({0, 0});
  rtgMenu->setPosition({RectBase->width() + 5, 0});
  if (RetiraMaxMin_) RetiraMaxMin();
}

void TGadget::RetiraMaxMin() {
  rtgMax->setVisible(false);
  rtgMin->setVisible(false);
  // The remaining buttons move up by one button height less the 2 px overlap (21 px), so Config
  // lands at y=21.
  const double subida = rtgMax->height() - 2;
  for (TRectangle* b : {rtgConfig, rtgAbout, rtgMover}) b->setY(b->y() - subida);
}

// Gives the element and all its descendants the drag, hover, double-click refresh and context-menu
// handlers, replacing any they had.
void TGadget::AssociaEventosComuns(TElemento* Rectang) {
  Rectang->OnMouseDown = [this](QObject* s, const TEventoMouse& e) { RMoverMouseDown(s, e); };
  Rectang->OnMouseMove = [this](QObject* s, const TEventoMouse& e) { RMoverMouseMove(s, e); };
  Rectang->OnMouseUp = [this](QObject* s, const TEventoMouse& e) { RMoverMouseUp(s, e); };
  Rectang->OnMouseEnter = [this](QObject* s) { RFecharMouseEnter(s); };
  Rectang->OnMouseLeave = [this](QObject* s) { RFecharMouseLeave(s); };
  Rectang->OnDblClick = [this](QObject* s) { atualizarAgora(s, QCursor::pos()); };
  Rectang->OnContextPopup = [this](QObject*, const QPoint& p) { abreMenuContexto(p); };
  for (TElemento* filho : Rectang->elementos()) AssociaEventosComuns(filho);
}

// ---------------------------------------------------------------------------
// Context menu

QMenu* TGadget::menuContexto() {
  // Built on first use and reused. Its actions run through executaEvento, so an error becomes one
  // message box. acaoAtualizar_ is kept so each popup can relabel it.
  if (menu_ != nullptr) return menu_;
  menu_ = new QMenu();
  menu_->setObjectName(QStringLiteral("menuContexto"));
  // Each entry runs as the strip's buttons do: an error ends in one box.
  const auto entrada = [this](const char* texto, std::function<void()> acao) {
    QAction* a = menu_->addAction(QString::fromUtf8(texto));
    connect(a, &QAction::triggered, this,
            [this, acao = std::move(acao)] { frmPrincipal->executaEvento(acao); });
    return a;
  };
  acaoAtualizar_ = entrada(kMenuAtualizar, [this] { atualizarAgora(this, QCursor::pos()); });
  menu_->addSeparator();
  entrada(kMenuConfiguracoes, [this] { RConfClick(rtgConfig); });
  entrada(kMenuSobre, [this] { RAboutClick(rtgAbout); });
  menu_->addSeparator();
  entrada(kMenuFechar, [this] { RFecharClick(rtgFechar); });
  return menu_;
}

void TGadget::abreMenuContexto(const QPoint& posicaoTela) {
  QMenu* menu = menuContexto();
  // The refresh entry is disabled and relabelled while a refresh runs, checked afresh at each
  // popup.
  const bool ocupado = atualizando();
  acaoAtualizar_->setEnabled(!ocupado);
  acaoAtualizar_->setText(QString::fromUtf8(ocupado ? kMenuAtualizando : kMenuAtualizar));
  menu->popup(posicaoTela);
}

void TGadget::atualizarAgora(QObject* Sender, const QPoint& posicaoTela) {
  // An explicit refresh during a running one only shows a tooltip here; called directly, Atualiza
  // would queue it instead.
  if (atualizando()) {
    QToolTip::showText(posicaoTela, QString::fromUtf8(kAtualizacaoEmAndamento));
    return;
  }
  Atualiza(Sender);
}

// ---------------------------------------------------------------------------
// Refresh

void TGadget::ticPrincipal() { Atualiza(tmrPrincipal); }

void TGadget::Atualiza(QObject* Sender) {
  if (shutdownRequested()) return;
  // A tick while a refresh works, its error is on the screen or a dialog
  // that uses the connection is open does nothing: the next tick comes.
  if (Sender == tmrPrincipal && (atualizando() || mostrandoErro_ || dialogosAbertos_ > 0)) return;
  if (atualizando()) {
    // Asked for explicitly while another runs: once more at its end.
    atualizacaoPendente_ = true;
    // Only one pending refresh is kept, and the last sender wins.
    senderPendente_ = Sender;
    return;
  }
  // The start time becomes the time of the recorded success or failure, not the end time.
  inicioAtualizacao_ = QDateTime::currentDateTime();
  bool falhou = false;
  try {
    IniciarGadget(Sender);
  } catch (...) {
    falhou = true;
    ReportaErro(std::current_exception());
  }
  // If IniciarGadget started work, atualizando() is true and the result is recorded in
  // fimDoTrabalho instead. A failure was already recorded by ReportaErro.
  if (!atualizando()) {
    if (!falhou) registraSucesso();
    emit atualizacaoConcluida();
  }
}

MensagemErro TGadget::descreveErro(std::exception_ptr erro) const {
  return margivo::descreveErro(erro, FConfig);
}

void TGadget::registraSucesso() {
  estado_.ultimoSucesso = inicioAtualizacao_;
  estado_.falhou = false;
  estado_.ultimaFalha = QDateTime();
  estado_.erro = MensagemErro{};
  estadoAtualizacaoMudou();
}

void TGadget::ReportaErro(std::exception_ptr erro) {
  // The program is ending: nobody is there to read it.
  if (shutdownRequested()) return;
  MensagemErro mensagem = descreveErro(erro);
  // The same failure again (a bad order stays bad until someone mends it):
  // the face already says so, a box each minute would only nag.
  const bool repetida = estado_.falhou && estado_.erro.texto == mensagem.texto;
  estado_.falhou = true;
  estado_.ultimaFalha = inicioAtualizacao_;
  estado_.erro = std::move(mensagem);
  estadoAtualizacaoMudou();
  if (repetida) return;
  // Raised while the box is shown, so Atualiza skips timer ticks that arrive in that time.
  mostrandoErro_ = true;
  mostraErro(estado_.erro);
  mostrandoErro_ = false;
}

void TGadget::defineIntervalo(int ms) {
  intervalo_ = ms;
  if (ms <= 0) {
    tmrPrincipal->stop();
    return;
  }
  // setInterval on an active timer restarts it, so an unchanged interval is left alone to keep the
  // countdown going.
  if (tmrPrincipal->interval() != ms) tmrPrincipal->setInterval(ms);
  // From the first refresh on; a drag restarts it at its end.
  if (!Capturar && !tmrPrincipal->isActive()) tmrPrincipal->start();
}

void TGadget::IniciaTrabalho(Trabalho trabalho, Conclusao conclusao,
                             std::function<void()> interrupt) {
  // cancelar_ is handed to the work by reference, so EncerraTrabalho can set it while the work
  // runs. The finished signal is queued so that fimDoTrabalho runs on the gadget's thread.
  cancelar_ = false;
  trabalhoTerminado_.store(false, std::memory_order_relaxed);
  erroTrabalho_ = nullptr;
  conclusao_ = std::move(conclusao);
  interrupt_ = std::move(interrupt);
  thread_ = QThread::create([this, trabalho = std::move(trabalho)] {
    try {
      trabalho(cancelar_);
    } catch (...) {
      erroTrabalho_ = std::current_exception();
    }
    trabalhoTerminado_.store(true, std::memory_order_release);
  });
  thread_->setObjectName(QStringLiteral("Atualizacao"));
  connect(thread_, &QThread::finished, this, &TGadget::fimDoTrabalho, Qt::QueuedConnection);
  tmrIndicador_->start();
  thread_->start();
}

void TGadget::mostraIndicador() {
  // Covers a delay timeout that was already queued when the work ended.
  if (!atualizando()) return;
  imgOcupado->setVisible(true);
  tmrAnimacao_->start();
}

void TGadget::esperaTrabalho() noexcept {
  thread_->wait();
  // The work's last store: everything the worker wrote (its results, its
  // error, its last look at the gadget) is ordered before what this thread
  // does next by our own release and acquire, not only by QThread's
  // internals.
  const bool terminou = trabalhoTerminado_.load(std::memory_order_acquire);
  Q_ASSERT(terminou);
  Q_UNUSED(terminou);
  delete thread_;
  thread_ = nullptr;
}

void TGadget::fimDoTrabalho() {
  // EncerraTrabalho may already have reaped the thread, so a finished delivered afterwards finds
  // thread_ null and does nothing.
  if (thread_ == nullptr) return;
  esperaTrabalho();
  tmrIndicador_->stop();
  tmrAnimacao_->stop();
  imgOcupado->setVisible(false);

  interrupt_ = nullptr;
  // The completion is taken out before it runs, so a completion that starts new work can set its
  // own. It gets the worker's error, or null; unless it throws, success is recorded, so a
  // completion reports a failure by throwing.
  const Conclusao conclusao = std::exchange(conclusao_, nullptr);
  const std::exception_ptr erro = std::exchange(erroTrabalho_, nullptr);
  bool falhou = false;
  try {
    if (conclusao) conclusao(erro);
  } catch (...) {
    falhou = true;
    ReportaErro(std::current_exception());
  }
  if (!falhou) registraSucesso();
  emit atualizacaoConcluida();

  // During shutdown, queued actions and a pending refresh are dropped.
  if (shutdownRequested()) {
    aposTrabalho_.clear();
    atualizacaoPendente_ = false;
    return;
  }
  // Whatever waited for the work, in the order it was asked for, then a
  // refresh asked for meanwhile. Each may start new work: what is left then
  // waits for that.
  while (!aposTrabalho_.empty() && !atualizando()) {
    // Each action is removed before it runs. If it starts new work, the loop stops and the next
    // fimDoTrabalho continues with what is left.
    const auto acao = aposTrabalho_.front();
    aposTrabalho_.erase(aposTrabalho_.begin());
    frmPrincipal->executaEvento(acao);
  }
  if (atualizacaoPendente_ && !atualizando()) {
    atualizacaoPendente_ = false;
    Atualiza(std::exchange(senderPendente_, nullptr));
  }
}

// Runs the action now when no work is running; otherwise it waits for fimDoTrabalho, in order.
void TGadget::AposTrabalho(std::function<void()> acao) {
  if (!atualizando()) {
    acao();
    return;
  }
  aposTrabalho_.push_back(std::move(acao));
}

void TGadget::EncerraTrabalho() noexcept {
  if (thread_ == nullptr) return;
  cancelar_ = true;
  // The work sees `cancelar` between its steps; a step inside the database
  // ends only when interrupted, and an interruption that falls between two
  // statements stops nothing: interrupt until the work is over.
  for (;;) {
    if (interrupt_) interrupt_();
    if (thread_->wait(QDeadlineTimer(kInterruptIntervalMs))) break;
  }
  // The completion is dropped without running, so nothing is recorded and atualizacaoConcluida is
  // not emitted.
  esperaTrabalho();
  conclusao_ = nullptr;
  interrupt_ = nullptr;
  erroTrabalho_ = nullptr;
}

// ---------------------------------------------------------------------------
// TGadgetSimples

TGadgetSimples::TGadgetSimples(TFormTransparente* AOwner) : TGadget(AOwner) {
  // The face, a child of the panel.
  rtgPrincipal = new TRectangle(rtgGadget);
  rtgPrincipal->setObjectName(QStringLiteral("rtgPrincipal"));
  // The busy sign shows on the face.
  imgOcupado->trazParaFrente();
}

GeometriaGadget TGadgetSimples::geometria() const {
  // Returns the panel's top-left in screen pixels and the face's rectangle relative to the panel.
  const QPoint painel(static_cast<int>(std::trunc(rtgGadget->x())),
                      static_cast<int>(std::trunc(rtgGadget->y())));
  const QRect face(static_cast<int>(rtgPrincipal->x()), static_cast<int>(rtgPrincipal->y()),
                   static_cast<int>(rtgPrincipal->width()),
                   static_cast<int>(rtgPrincipal->height()));
  return {frmPrincipal->mapToGlobal(painel), face};
}

// Each refresh applies the settings again. A bad AtualizaDados or Transparencia throws before the
// later settings are applied, and Atualiza's catch reports it.
void TGadgetSimples::IniciarGadget(QObject* Sender) {
  TGadget::IniciarGadget(Sender);
  if (FConfig == nullptr) return;
  defineIntervalo(IntervaloAtualizacaoMs(FConfig->AtualizaDados, *FConfig));
  rtgPrincipal->setOpacity(OpacidadeConfigurada(FConfig->Transparencia, *FConfig));
  desktop().setAlwaysOnTop(frmPrincipal, SempreVisivelLigado(FConfig->SempreVisivel));
  desktop().CriaIcone(frmPrincipal, getTitulo());
  if (FIni != nullptr && !FIni->IniciandoGadget()) desktop().EscondeBarraTarefa(frmPrincipal);
}

}  // namespace margivo
