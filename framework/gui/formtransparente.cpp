// The transparent host form: the screen-sized window the elements are drawn
// on, its input region (only where something is drawn takes the mouse) and
// the mouse events handed to the element under the cursor.
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "framework/gui/elementos.h"
#include "framework/gui/mensagens.h"

namespace margivo {
namespace {

// Flattens the path to a polygon, so curves become straight segments on whole pixels, and fills it
// with the winding rule so that overlapping subpaths still count as inside.
QRegion RegiaoDe(const QPainterPath& caminho) {
  return QRegion(caminho.toFillPolygon().toPolygon(), Qt::WindingFill);
}

}  // namespace

// ---------------------------------------------------------------------------
// TFormTransparente

TFormTransparente::TFormTransparente(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  // Together with WA_NoSystemBackground this lets paintEvent leave transparent pixels. Mouse
  // tracking delivers moves with no button held, which the hover tracking in atualizaSobMouse
  // needs.
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  // The default style is seeded here so that corDoEstilo's fallback lookup finds it before any
  // style has been set.
  estilos_[QString::fromLatin1(kEstiloRotuloPadrao)] = QColor(0xFF, 0xFF, 0xFF);
}

// destruindo_ is set first so that elementoDestruido, reached while each element dies, queues no
// aplicaAlteracoes on a form that is going away.
TFormTransparente::~TFormTransparente() {
  // The elements go first, while this object is still whole.
  destruindo_ = true;
  for (TElemento* e : elementos()) delete e;
}

// The elements are the direct children that are TElemento, in children() order. That is the paint
// order, so later ones are drawn on top and the hit searches walk this list backwards.
std::vector<TElemento*> TFormTransparente::elementos() const {
  std::vector<TElemento*> raiz;
  for (QObject* o : children())
    if (auto* e = qobject_cast<TElemento*>(o)) raiz.push_back(e);
  return raiz;
}

namespace {

// A depth-first hit test. The point arrives in the parent's coordinates and is made local by
// subtracting the element's position; for example, an element at (570,0) sees (575,30) as (5,30).
// Children are tried topmost first, then the element itself only if hitTest is on and its shape
// holds the point. A hidden element hides its whole subtree.
TElemento* ElementoEm(TElemento* e, const QPointF& pontoNoPai) {
  if (!e->isVisible()) return nullptr;
  const QPointF local = pontoNoPai - e->position();
  const auto filhos = e->elementos();
  for (auto it = filhos.rbegin(); it != filhos.rend(); ++it)
    if (TElemento* achado = ElementoEm(*it, local)) return achado;
  if (e->hitTest() && e->forma().contains(local)) return e;
  return nullptr;
}

// This is the same walk as ElementoEm, but it looks for a non-empty hint and ignores hitTest, so
// an element that takes no clicks can still show a tooltip.
TElemento* procuraHint(TElemento* e, const QPointF& pontoNoPai) {
  if (!e->isVisible()) return nullptr;
  const QPointF local = pontoNoPai - e->position();
  const auto filhos = e->elementos();
  for (auto it = filhos.rbegin(); it != filhos.rend(); ++it)
    if (TElemento* achado = procuraHint(*it, local)) return achado;
  if (!e->hint().isEmpty() && e->forma().contains(local)) return e;
  return nullptr;
}

// `e` or its nearest ancestor for which `tem` holds.
template <typename Condicao>
TElemento* comHandler(TElemento* e, Condicao tem) {
  // Walks up through elementoPai, so a double click or a context menu on a child reaches the
  // ancestor that has the handler.
  for (; e != nullptr; e = e->elementoPai())
    if (tem(*e)) return e;
  return nullptr;
}

// origem is the parent's position on the form, so the shapes are added in form coordinates. An
// element adds its shape only when its combined opacity is above zero and it draws something. Its
// children are visited either way.
void AcumulaRegiao(QRegion& regiao, const TElemento* e, const QPointF& origem, double opacidade) {
  if (!e->isVisible()) return;
  const double o = e->opacidadeSob(opacidade);
  const QPointF pos = origem + e->position();
  if (o > 0 && e->desenhaAlgo()) regiao += RegiaoDe(e->forma().translated(pos));
  for (const TElemento* filho : e->elementos()) AcumulaRegiao(regiao, filho, pos, o);
}

}  // namespace

TElemento* TFormTransparente::elementoEm(const QPointF& ponto) const {
  const auto raiz = elementos();
  for (auto it = raiz.rbegin(); it != raiz.rend(); ++it)
    if (TElemento* achado = ElementoEm(*it, ponto)) return achado;
  return nullptr;
}

TElemento* TFormTransparente::elementoComHintEm(const QPointF& ponto) const {
  const auto raiz = elementos();
  for (auto it = raiz.rbegin(); it != raiz.rend(); ++it)
    if (TElemento* achado = procuraHint(*it, ponto)) return achado;
  return nullptr;
}

// This union becomes the form's mask, so clicks outside every drawn shape are not taken by the
// form.
QRegion TFormTransparente::regiaoVisivel() const {
  QRegion regiao;
  for (const TElemento* e : elementos()) AcumulaRegiao(regiao, e, QPointF(0, 0), 1);
  return regiao;
}

// The pending flag is cleared first, so a change made while this runs queues another pass.
// mascaraAplicada_ forces the first setMask even when the new region equals the still-empty
// regiaoAplicada_. The repaint covers both the old and the new bounds, so spots an element has
// left get cleared; 2 extra pixels cover antialiased edges.
void TFormTransparente::aplicaAlteracoes() {
  alteracaoPendente_ = false;
  const QRegion nova = regiaoVisivel();
  const QRect area = regiaoAplicada_.boundingRect().united(nova.boundingRect());
  if (!mascaraAplicada_ || nova != regiaoAplicada_) {
    mascaraAplicada_ = true;
    // An empty mask would mean no mask at all (the whole form taking the
    // clicks): a form that draws nothing keeps one transparent pixel.
    setMask(nova.isEmpty() ? QRegion(0, 0, 1, 1) : nova);
    regiaoAplicada_ = nova;
  }
  if (!area.isEmpty()) update(area.adjusted(-2, -2, 2, 2));
}

// Coalesces changes: any number of them in one pass of the event loop yields a single queued
// aplicaAlteracoes.
void TFormTransparente::elementoAlterado() {
  if (destruindo_ || alteracaoPendente_) return;
  alteracaoPendente_ = true;
  QMetaObject::invokeMethod(
      this, [this] { aplicaAlteracoes(); }, Qt::QueuedConnection);
}

void TFormTransparente::elementoDestruido(TElemento*) { elementoAlterado(); }

// Repaints the whole form, since any element may use the style.
void TFormTransparente::setCorDoEstilo(const QString& nome, const QColor& cor) {
  estilos_[nome] = cor;
  update();
}

// Falls back to the default style, then to white if even that is missing.
QColor TFormTransparente::corDoEstilo(const QString& nome) const {
  auto it = estilos_.find(nome);
  if (it == estilos_.end()) it = estilos_.find(QString::fromLatin1(kEstiloRotuloPadrao));
  return it == estilos_.end() ? QColor(Qt::white) : it->second;
}

// Every element handler runs through here, so its exception goes to MostraErro instead of leaving
// the Qt event handler.
void TFormTransparente::executaEvento(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    MostraErro(std::current_exception());
  }
}

// save and restore around each element keep its translation and opacity from leaking to its
// siblings. Children are drawn after their parent, in its coordinates, under the combined opacity
// o.
void TFormTransparente::pintaElemento(QPainter& painter, const TElemento* e,
                                      double opacidade) const {
  if (!e->isVisible()) return;
  const double o = e->opacidadeSob(opacidade);
  painter.save();
  painter.translate(e->position());
  painter.setOpacity(o);
  e->desenha(painter);
  for (const TElemento* filho : e->elementos()) pintaElemento(painter, filho, o);
  painter.restore();
}

void TFormTransparente::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Source mode overwrites the dirty rectangle with transparent pixels, where SourceOver would
  // blend over the old frame and leave trails. SourceOver is then restored for normal drawing.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(event->rect(), Qt::transparent);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
  for (const TElemento* e : elementos()) pintaElemento(painter, e, 1);
}

namespace {

// The position is global, in screen pixels, so a drag handler can move its own element without its
// reference point moving too.
TEventoMouse EventoDe(const QMouseEvent* event) {
  return {event->type() == QEvent::MouseMove ? Qt::NoButton : event->button(), event->buttons(),
          event->globalPosition()};
}

}  // namespace

// The elements are held in QPointer and the handlers copied, because a handler may delete its
// element or replace the handlers. The enter fires only if sobMouse_ is still entrando, since a
// leave handler that re-entered hover tracking has already moved on.
void TFormTransparente::atualizaSobMouse(TElemento* novo) {
  if (novo == sobMouse_) return;
  QPointer<TElemento> antigo = sobMouse_;
  sobMouse_ = novo;
  QPointer<TElemento> entrando = novo;
  if (antigo && antigo->OnMouseLeave) {
    const auto handler = antigo->OnMouseLeave;
    executaEvento([&] { handler(antigo.data()); });
  }
  if (entrando && entrando == sobMouse_ && entrando->OnMouseEnter) {
    const auto handler = entrando->OnMouseEnter;
    executaEvento([&] { handler(entrando.data()); });
  }
}

void TFormTransparente::mouseMoveEvent(QMouseEvent* event) {
  // While an element holds the capture, moves go to it alone, even outside its shape, and hover
  // does not change.
  if (capturado_) {
    QPointer<TElemento> e = capturado_;
    if (e->OnMouseMove) {
      const auto handler = e->OnMouseMove;
      const TEventoMouse evento = EventoDe(event);
      executaEvento([&] { handler(e.data(), evento); });
    }
    return;
  }
  atualizaSobMouse(elementoEm(event->position()));
}

// Only a press with nothing captured picks a target. The target is looked up again after the enter
// and leave handlers, which may have changed the tree. A press of another button during a capture
// goes to the same element.
void TFormTransparente::mousePressEvent(QMouseEvent* event) {
  if (!capturado_) {
    atualizaSobMouse(elementoEm(event->position()));
    capturado_ = elementoEm(event->position());
  }
  QPointer<TElemento> e = capturado_;
  if (e && e->OnMouseDown) {
    const auto handler = e->OnMouseDown;
    const TEventoMouse evento = EventoDe(event);
    executaEvento([&] { handler(e.data(), evento); });
  }
}

void TFormTransparente::mouseReleaseEvent(QMouseEvent* event) {
  QPointer<TElemento> e = capturado_;
  // The capture ends only when no button is still held.
  if (event->buttons() == Qt::NoButton) capturado_ = nullptr;
  const TEventoMouse evento = EventoDe(event);
  if (e && e->OnMouseUp) {
    const auto handler = e->OnMouseUp;
    executaEvento([&] { handler(e.data(), evento); });
  }
  // A click needs the left button and a release still over the pressed element, so dragging off it
  // cancels the click.
  if (e && event->button() == Qt::LeftButton && e->OnClick && elementoEm(event->position()) == e) {
    const auto handler = e->OnClick;
    executaEvento([&] { handler(e.data()); });
  }
  // Hover was frozen during the capture, so it is brought up to date here.
  if (!capturado_) atualizaSobMouse(elementoEm(event->position()));
}

void TFormTransparente::mouseDoubleClickEvent(QMouseEvent* event) {
  // The double click stands for the second press as well.
  mousePressEvent(event);
  // Only the left button's double click reaches OnDblClick, but any button's press goes through
  // mousePressEvent above.
  if (event->button() != Qt::LeftButton) return;
  QPointer<TElemento> e = comHandler(elementoEm(event->position()),
                                     [](const TElemento& x) { return bool(x.OnDblClick); });
  if (!e) return;
  const auto handler = e->OnDblClick;
  executaEvento([&] { handler(e.data()); });
}

void TFormTransparente::contextMenuEvent(QContextMenuEvent* event) {
  QPointer<TElemento> e = comHandler(elementoEm(event->pos()),
                                     [](const TElemento& x) { return bool(x.OnContextPopup); });
  // With no handler up the chain, the event is left unhandled.
  if (!e) {
    event->ignore();
    return;
  }
  // The menu takes the mouse: the release of the button that asked for it
  // never comes here.
  capturado_ = nullptr;
  const auto handler = e->OnContextPopup;
  const QPoint posicao = event->globalPos();
  executaEvento([&] { handler(e.data(), posicao); });
}

bool TFormTransparente::event(QEvent* event) {
  // Both branches return true, marking the tooltip event as handled here. The rectangle given to
  // showText bounds the area in which the tip stays up.
  if (event->type() == QEvent::ToolTip) {
    const auto* ajuda = static_cast<QHelpEvent*>(event);
    const TElemento* e = elementoComHintEm(ajuda->pos());
    if (e == nullptr) {
      QToolTip::hideText();
      event->ignore();
    } else {
      // Shown while the mouse stays over the element.
      QToolTip::showText(ajuda->globalPos(), e->hint(), this, e->retanguloNoForm().toAlignedRect());
    }
    return true;
  }
  return QWidget::event(event);
}

void TFormTransparente::leaveEvent(QEvent* event) {
  // A leave during a capture keeps the hover until the release.
  if (!capturado_) atualizaSobMouse(nullptr);
  QWidget::leaveEvent(event);
}

}  // namespace margivo
